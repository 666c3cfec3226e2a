#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace tess::testing {

// A minisign key pair made for one test run; the secret key never leaves
// the temporary folder.
struct SigningKey {
    std::filesystem::path secret_file;
    // The configuration's form: the base64 text of the public-key file.
    std::string public_key;
};

// The configuration's and the feed's form of a minisign file.
std::string base64_text(std::string const& text);

SigningKey make_signing_key(std::filesystem::path const& folder, std::string const& name);

// Signs `file` with minisign (prehashed, with the trusted comment given) and
// answers the .minisig file's text.
std::string sign_file(SigningKey const&, std::filesystem::path const& file, std::string const& trusted_comment);

// An https release host on loopback with a certificate made at start; it
// serves the files it is given, and answers other paths with 404.
class ReleaseHost {
public:
    explicit ReleaseHost(std::filesystem::path const& folder);
    ~ReleaseHost();
    ReleaseHost(ReleaseHost const&) = delete;
    ReleaseHost& operator=(ReleaseHost const&) = delete;

    // Serves `body` at `path` with `status`.
    void serve(std::string const& path, std::string body, int status = 200);
    std::string url(std::string const& path) const;
    // The PEM file that trusts the host's certificate.
    std::filesystem::path const& ca_file() const { return m_ca_file; }

private:
    struct Answer {
        int status;
        std::string body;
    };
    std::filesystem::path m_ca_file;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port { 0 };
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
};

}
