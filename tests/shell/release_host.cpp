#include "release_host.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sodium.h>

#include "support/run_command.hpp"

namespace tess::testing {

namespace {

std::string read_text(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void run_or_throw(std::string const& command_line)
{
    auto ran = run_command(command_line + " 2>&1");
    if (ran.status != 0)
        throw std::runtime_error(command_line + " failed: " + ran.output);
}

}

std::string base64_text(std::string const& text)
{
    std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<unsigned char const*>(text.data()), text.size(),
        sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

SigningKey make_signing_key(std::filesystem::path const& folder, std::string const& name)
{
    auto secret = folder / (name + ".key");
    auto public_file = folder / (name + ".pub");
    run_or_throw("minisign -G -W -f -p '" + public_file.string() + "' -s '" + secret.string() + "'");
    return { secret, base64_text(read_text(public_file)) };
}

std::string sign_file(SigningKey const& key, std::filesystem::path const& file, std::string const& trusted_comment)
{
    auto signature = file.string() + ".minisig";
    run_or_throw("minisign -S -s '" + key.secret_file.string() + "' -m '" + file.string() + "' -x '" + signature
        + "' -t '" + trusted_comment + "'");
    return read_text(signature);
}

ReleaseHost::ReleaseHost(std::filesystem::path const& folder)
{
    auto key = folder / "host-key.pem";
    m_ca_file = folder / "host-cert.pem";
    run_or_throw("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1"
                 " -addext subjectAltName=IP:127.0.0.1 -keyout '"
        + key.string() + "' -out '" + m_ca_file.string() + "'");
    m_server = std::make_unique<httplib::SSLServer>(m_ca_file.c_str(), key.c_str());
    m_server->Get(".*", [this](httplib::Request const& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        auto found = m_answers.find(request.path);
        if (found == m_answers.end()) {
            response.status = 404;
            return;
        }
        response.status = found->second.status;
        if (response.status != 204)
            response.set_content(found->second.body, "application/octet-stream");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ReleaseHost::~ReleaseHost()
{
    m_server->stop();
    m_thread.join();
}

void ReleaseHost::serve(std::string const& path, std::string body, int status)
{
    std::lock_guard lock(m_mutex);
    m_answers[path] = { status, std::move(body) };
}

std::string ReleaseHost::url(std::string const& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

}
