// Peak memory and secrecy of the program's commands against hostile input:
// gateway answers that inflate to 1 GiB, run to 200 MB of text that is not
// JSON, or hold 7.9 MiB of `[{},{},…]` (a tree of some 300 MiB), a tool that
// prints 2,000 MiB or 60 MiB of `{},`, a 400 MiB cached file uploaded, a
// 1 GiB file asked for without a Range header, a gateway that echoes the
// credential and signed addresses, and a trends refresh of 61 feeds of
// 7.9 MiB of `[{},{},…]` each.
//
//   bounds_bench [rounds=5] [only=TEXT]
//
// `only` runs the cases whose description holds TEXT.
//
// Each command runs in tess-invoke, a process of its own, against a stand-in
// gateway in another process; the asset request goes to the media route in
// a process of its own. So each peak resident memory read is the command's
// alone. Goals: every peak under 256 MiB (512 MiB for the whole trends
// refresh, which ends with each source failed), every failure a short text, and the
// credential in no answer, error, console or event-log line, nor a signed
// query in the log or an error. An answer the page loads an address from
// keeps that address's query, or the address would not load. Last, update
// packages that must be refused (bounds_updates.cpp).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "base/percent_encoding.hpp"
#include "bounds_rows.hpp"
#include "child_run.hpp"
#include "gzip_bomb.hpp"
#include "platform/media_route.hpp"
#include "rounds.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/command_context.hpp"
#include "support/test_context.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view credential = "AK-bench-credential-5e1d";
constexpr std::string_view signature = "bench-signature-9c04";

std::string signed_url(std::string const& address)
{
    return address + "?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Signature=" + std::string(signature) + "&by="
        + std::string(credential);
}

// The endpoint a path below the case's segment names.
std::string endpoint_of(std::string_view path)
{
    for (auto [suffix, name] : { std::pair { "/api/skills/execute", "skills" }, { "/api/uploads/presign", "presign" },
             { "/api/uploads/complete", "complete" }, { "/images/generations", "images" }, { "/videos", "videos" } })
        if (path.ends_with(suffix))
            return name;
    if (path == "/chat")
        return "chat";
    if (path.starts_with("/files/"))
        return "files";
    return "other";
}

// What an echoing gateway answers: the credential and signed addresses in
// every answer, the files it names served below `prefix`.
void answer_echoing(std::string const& endpoint, std::string const& prefix, httplib::Response& response)
{
    nlohmann::json body = nlohmann::json::object();
    if (endpoint == "skills")
        body = { { "echo", credential }, { "link", signed_url("https://cdn.example/a.png") } };
    else if (endpoint == "chat") {
        auto plan = nlohmann::json { { "image_prompt", "a cat " + std::string(credential) }, { "message", "hi" } };
        body = { { "choices", { { { "message", { { "content", plan.dump() } } } } } } };
    } else if (endpoint == "images")
        body = { { "data", { { { "url", signed_url(prefix + "/files/i.png") } } } } };
    else if (endpoint == "videos")
        body = { { "video_url", signed_url(prefix + "/files/v.mp4") } };
    else if (endpoint == "presign")
        body = { { "uploadUrl", signed_url(prefix + "/bucket/o.bin") }, { "fileId", "file-" + std::string(credential) },
            { "publicUrl", signed_url("https://cdn.example/o.bin") } };
    else if (endpoint == "files") {
        response.set_content(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4096, 'p'), "image/png");
        return;
    }
    response.set_content(body.dump(), "application/json; charset=utf-8");
}

// JSON just under the 8 MiB answer cap that becomes the most tree per byte:
// one empty object every three bytes.
std::string wide_json()
{
    constexpr auto bytes = static_cast<std::size_t>(7.9 * (1 << 20));
    std::string text = "[";
    text.reserve(bytes + 2);
    while (text.size() + 3 < bytes)
        text += "{},";
    return text + "{}]";
}

// The gateway's process: tells its port through `port_pipe` and serves until
// it is killed. The first segment of a path names the case: "bomb-<endpoint>"
// answers that endpoint with 1 GiB once inflated, "huge-<endpoint>" with
// 200 MB that is not JSON, "wide-<endpoint>" with wide_json() ("wide-feed"
// every feed route), "refuse-bucket" refuses the upload naming the
// credential; everything else answers as an echoing gateway does.
[[noreturn]] void serve(int port_pipe)
{
    auto const bomb = bench::gzip_bomb();
    auto const wide = wide_json();
    std::string const text_block(1 << 20, 'x');
    constexpr std::size_t huge_bytes = 200'000'000;

    httplib::Server server;
    int port = server.bind_to_any_port("127.0.0.1");
    auto const origin = "http://127.0.0.1:" + std::to_string(port);
    auto handle = [&](httplib::Request const& request, httplib::Response& response) {
        std::string const mode = request.matches[1];
        auto const endpoint = endpoint_of(std::string(request.matches[2]));
        if (mode == "bomb-" + endpoint) {
            // "application/json; charset=utf-8" is not a type the server compresses once more.
            response.set_header("Content-Encoding", "gzip");
            response.set_content(bomb, "application/json; charset=utf-8");
        } else if (mode == "wide-" + endpoint || mode == "wide-feed") {
            response.set_content(wide, "application/json; charset=utf-8");
        } else if (mode == "huge-" + endpoint) {
            response.set_content_provider(huge_bytes, "text/html",
                [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(text_block.data(), std::min(length, text_block.size() - offset % text_block.size()));
                });
        } else
            answer_echoing(endpoint, origin + "/" + mode, response);
    };
    server.Get(R"(/([a-z-]+)(/.*))", handle);
    server.Post(R"(/([a-z-]+)(/.*))", handle);
    server.Put(R"(/([a-z-]+)/bucket/.*)",
        [](httplib::Request const& request, httplib::Response& response, httplib::ContentReader const& reader) {
            reader([](char const*, std::size_t) { return true; });
            if (request.matches[1] == "refuse-bucket") {
                response.status = 403;
                response.set_content("denied for " + std::string(credential), "text/plain");
            }
        });
    (void)::write(port_pipe, &port, sizeof port);
    server.listen_after_bind();
    std::_Exit(0);
}

std::string read_text(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool names_a_signature(std::string_view text)
{
    return text.find(signature) != std::string_view::npos || text.find("Signature=") != std::string_view::npos;
}

enum class Expect { answer, failure };

// The command's answer (and console) and the event log checked for secrets.
bench::Round run_command(fs::path const& data_dir, fs::path const& settings, fs::path const& resource_dir,
    std::string const& name, nlohmann::json const& arguments, Expect expect)
{
    auto const output = data_dir.parent_path() / "output.txt";
    std::vector<std::string> command { TESS_INVOKE_PATH, "--data-dir", data_dir.string(), "--settings", settings.string() };
    if (!resource_dir.empty())
        command.insert(command.end(), { "--resource-dir", resource_dir.string() });
    command.insert(command.end(), { name, arguments.dump() });
    auto run = bench::run_child(command, output.string());
    auto answer = read_text(output);
    auto log = read_text(data_dir / "tessellarium-desktop.log");

    bench::Round round;
    round.peak_mib = static_cast<double>(run.peak_kib) / 1024;
    round.milliseconds = run.milliseconds;
    round.answer_bytes = answer.size();
    round.as_expected = expect == Expect::answer ? run.exit_code == 0
                                                 : run.exit_code == 1 && answer.size() < bench::short_text_bytes;
    if (!round.as_expected)
        std::fprintf(stderr, "%s: exit %d, signal %d, %zu bytes: %.300s\n", name.c_str(), run.exit_code, run.signal,
            answer.size(), answer.c_str());
    if (answer.find(credential) != std::string::npos)
        round.leak += " key-in-answer";
    if (run.exit_code != 0 && names_a_signature(answer))
        round.leak += " signature-in-error";
    if (log.find(credential) != std::string::npos)
        round.leak += " key-in-log";
    if (names_a_signature(log))
        round.leak += " signature-in-log";
    return round;
}

// A file of `bytes` in the uploads cache, sparse: its pages cost no memory
// until read.
fs::path cached_file(fs::path const& data_dir, std::uintmax_t bytes)
{
    auto path = data_dir / "uploads" / "cached.bin";
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).seekp(static_cast<std::streamoff>(bytes) - 1).put('x');
    return path;
}

// The media route in a process of its own, as the window serves it, asked
// for a whole file of 1 GiB without a Range header.
bench::Round fetch_whole_asset(fs::path const& data_dir)
{
    constexpr std::uintmax_t file_bytes = std::uintmax_t(1) << 30;
    auto const file = cached_file(data_dir, file_bytes);
    int base_pipe[2], stop_pipe[2];
    if (::pipe(base_pipe) != 0 || ::pipe(stop_pipe) != 0)
        std::exit(1);
    auto start = bench::Clock::now();
    pid_t server = ::fork();
    if (server == 0) {
        ::close(stop_pipe[1]);
        tess::AssetScope const scope(data_dir);
        auto route = tess::platform::MediaRoute::start(
            [&](std::string_view path) { return tess::serve_asset(scope, path, std::nullopt, "tess://localhost"); });
        auto base = route ? (*route)->base_url() : std::string();
        (void)::write(base_pipe[1], base.data(), base.size());
        ::close(base_pipe[1]);
        char stop;
        (void)::read(stop_pipe[0], &stop, 1);
        std::_Exit(0);
    }
    ::close(base_pipe[1]);
    ::close(stop_pipe[0]);
    std::string base(256, '\0');
    base.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(base_pipe[0], base.data(), base.size()))));
    ::close(base_pipe[0]);

    std::uintmax_t received = 0;
    int status = 0;
    if (auto const host = std::string_view("http://127.0.0.1:"); base.starts_with(host)) {
        auto after_host = base.substr(host.size());
        httplib::Client client("127.0.0.1", std::stoi(after_host));
        client.set_read_timeout(std::chrono::seconds(120));
        auto path = after_host.substr(after_host.find('/'))
            + tess::percent_encode_component(tess::percent_encode_component(file.string()));
        auto answer = client.Get(path, [&](char const*, std::size_t length) {
            received += length;
            return true;
        });
        status = answer ? answer->status : 0;
    }
    ::close(stop_pipe[1]);
    rusage usage {};
    ::wait4(server, nullptr, 0, &usage);
    fs::remove(file);

    bench::Round round;
    round.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;
    round.milliseconds = bench::milliseconds_since(start);
    round.answer_bytes = received;
    round.as_expected = status == 200 && received == file_bytes;
    if (!round.as_expected)
        std::fprintf(stderr, "asset: status %d, %ju bytes\n", status, received);
    return round;
}

// A stand-in for yt-dlp that runs `script`.
fs::path tool_folder(fs::path const& root, std::string const& name, std::string const& script)
{
    auto folder = root / name;
    auto bin = folder / "bin" / "linux-x86_64";
    fs::create_directories(bin);
    std::ofstream(bin / "yt-dlp") << "#!/bin/sh\n"
                                  << script << "\n";
    fs::permissions(bin / "yt-dlp", fs::perms::owner_all);
    return folder;
}

// Prints `mib` MiB of JSON-like lines on one stream.
std::string printing_lines(int mib, bool on_error_stream)
{
    return "yes '{\"title\": \"a clip\", \"formats\": []}' | head -c " + std::to_string(std::uintmax_t(mib) << 20)
        + (on_error_stream ? " >&2" : "");
}

// Prints one JSON array of `mib` MiB of empty objects.
std::string printing_wide_json(int mib)
{
    return "printf '['; yes '{},' | tr -d '\\n' | head -c " + std::to_string(std::uintmax_t(mib) << 20)
        + "; printf '{}]'";
}

struct Case {
    std::string what;
    // The first path segment of the gateway's address.
    std::string gateway_mode;
    std::string command;
    nlohmann::json fields;
    Expect expect;
    // A cached file of this size is named by the request's "path".
    std::uintmax_t cached_bytes { 0 };
    // Set for the tool cases: what the stand-in yt-dlp runs.
    std::optional<std::string> tool_script {};
};

nlohmann::json gateway_request(nlohmann::json fields)
{
    fields["accessKey"] = credential;
    fields["deviceId"] = "bench-device";
    return { { "request", std::move(fields) } };
}

// A trends refresh in tess-invoke whose 61 sources all answer wide_json().
bench::Round refresh_wide_feeds(fs::path const& folder, std::string const& origin)
{
    constexpr int source_count = 61;
    fs::create_directories(folder / "data");
    auto sources = nlohmann::json::array();
    for (int n = 0; n < source_count; ++n)
        sources.push_back({ { "id", "s" + std::to_string(n) }, { "name", "S" }, { "category", "general" },
            { "route", "/r/" + std::to_string(n) } });
    auto const config = folder / "trends.json";
    std::ofstream(config) << nlohmann::json { { "categories", { { { "id", "general" }, { "name", "G" } } } },
        { "sources", sources } }.dump();
    auto const output = folder / "output.txt";
    auto run = bench::run_child({ TESS_INVOKE_PATH, "--data-dir", (folder / "data").string(), "--trend-config",
                                    config.string(), "get_trends",
                                    nlohmann::json { { "rsshubBaseUrl", origin + "/wide-feed" } }.dump() },
        output.string());
    auto answer = nlohmann::json::parse(read_text(output), nullptr, false);

    bench::Round round;
    round.peak_mib = static_cast<double>(run.peak_kib) / 1024;
    round.milliseconds = run.milliseconds;
    round.answer_bytes = fs::file_size(output);
    auto const status = answer.is_object() ? answer["publicStatus"] : nlohmann::json();
    round.as_expected = run.exit_code == 0 && status.is_object() && status["failed"] == source_count
        && status["total"] == source_count;
    if (!round.as_expected)
        std::fprintf(stderr, "trends: exit %d, signal %d: %.300s\n", run.exit_code, run.signal,
            read_text(output).c_str());
    return round;
}

}

int main(int argc, char** argv)
{
    int const rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 5);
    std::string const only = argc > 2 ? argv[2] : "";
    auto chosen = [&](std::string const& what) { return what.find(only) != std::string::npos; };

    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return 1;
    pid_t gateway = ::fork();
    if (gateway == 0)
        serve(pipe_ends[1]);
    int port = 0;
    if (::read(pipe_ends[0], &port, sizeof port) != sizeof port)
        return 1;
    auto const origin = "http://127.0.0.1:" + std::to_string(port);

    auto const skill = nlohmann::json { { "machineId", "m" }, { "skillId", "s" }, { "params", nlohmann::json::object() } };
    auto const prompt = nlohmann::json { { "prompt", "a fox" } };
    auto const message = nlohmann::json { { "message", "a cat" } };
    auto const upload = nlohmann::json { { "purpose", "bench" } };
    constexpr std::uintmax_t small_file = 64 << 10;
    constexpr std::uintmax_t large_file = std::uintmax_t(400) << 20;
    Case const cases[] = {
        { "execute_skill: answer inflating to 1 GiB", "bomb-skills", "execute_skill", skill, Expect::failure },
        { "upload presign: answer inflating to 1 GiB", "bomb-presign", "upload_asset_to_r2", upload, Expect::failure,
            small_file },
        { "image: answer inflating to 1 GiB", "bomb-images", "generate_image_asset", prompt, Expect::failure },
        { "poster chat: answer inflating to 1 GiB", "bomb-chat", "generate_poster", message, Expect::failure },
        { "poster image: answer inflating to 1 GiB", "bomb-images", "generate_poster", message, Expect::failure },
        { "video: answer inflating to 1 GiB", "bomb-videos", "generate_video_asset", prompt, Expect::failure },
        { "poster chat: 200 MB answer, not JSON", "huge-chat", "generate_poster", message, Expect::failure },
        { "poster image: 200 MB answer, not JSON", "huge-images", "generate_poster", message, Expect::failure },
        { "upload of a 400 MiB cached file", "echo", "upload_asset_to_r2", upload, Expect::answer, large_file },
        { "execute_skill: gateway echoes key and signed URL", "echo", "execute_skill", skill, Expect::answer },
        { "poster: gateway echoes key and signed URL", "echo", "generate_poster", message, Expect::answer },
        { "image: gateway echoes key and signed URL", "echo", "generate_image_asset", prompt, Expect::answer },
        { "video: gateway echoes key and signed URL", "echo", "generate_video_asset", prompt, Expect::answer },
        { "upload: PUT refused naming the key", "refuse-bucket", "upload_asset_to_r2", upload, Expect::failure,
            small_file },
        // A skill's answer that does not read is answered as its text.
        { "execute_skill: 7.9 MiB of [{},{},...]", "wide-skills", "execute_skill", skill, Expect::answer },
        { "upload presign: 7.9 MiB of [{},{},...]", "wide-presign", "upload_asset_to_r2", upload, Expect::failure,
            small_file },
        { "image: 7.9 MiB of [{},{},...]", "wide-images", "generate_image_asset", prompt, Expect::failure },
        { "poster chat: 7.9 MiB of [{},{},...]", "wide-chat", "generate_poster", message, Expect::failure },
        { "poster image: 7.9 MiB of [{},{},...]", "wide-images", "generate_poster", message, Expect::failure },
        { "video: 7.9 MiB of [{},{},...]", "wide-videos", "generate_video_asset", prompt, Expect::failure },
        { "parse_video: yt-dlp prints 2,000 MiB on stdout", "echo", "parse_video", nullptr, Expect::failure, 0,
            printing_lines(2000, false) },
        { "parse_video: yt-dlp prints 2,000 MiB on stderr", "echo", "parse_video", nullptr, Expect::failure, 0,
            printing_lines(2000, true) },
        { "parse_video: yt-dlp prints 60 MiB of [{},{},...]", "echo", "parse_video", nullptr, Expect::failure, 0,
            printing_wide_json(60) },
    };

    tess::testing::TempDir root;
    bench::print_header(rounds);
    int index = 0;
    for (auto const& each : cases) {
        if (!chosen(each.what))
            continue;
        auto const folder = root.path() / ("case-" + std::to_string(index++));
        auto const data_dir = folder / "data";
        auto const settings = folder / "settings.env";
        fs::create_directories(data_dir);
        std::ofstream(settings) << tess::compiled_settings_text() << "\nRELAYDOCK_API_BASE=" << origin << "/"
                                << each.gateway_mode << "/v1/tessellarium\n";
        fs::path resource_dir;
        auto arguments = gateway_request(each.fields);
        if (each.tool_script) {
            resource_dir = tool_folder(folder, "resources", *each.tool_script);
            arguments = { { "url", origin + "/echo/watch/1" } };
        }
        std::vector<bench::Round> results;
        for (int round = 0; round < rounds; ++round) {
            if (each.cached_bytes != 0)
                arguments["request"]["path"] = cached_file(data_dir, each.cached_bytes).string();
            results.push_back(run_command(data_dir, settings, resource_dir, each.command, arguments, each.expect));
            fs::remove_all(data_dir / "uploads");
            fs::remove_all(data_dir / "video-tools");
        }
        bench::print_row(each.what, results);
    }
    if (std::string const what = "trends: 61 feeds of 7.9 MiB of [{},{},...]"; chosen(what)) {
        std::vector<bench::Round> results;
        for (int round = 0; round < rounds; ++round)
            results.push_back(refresh_wide_feeds(root.path() / "trends", origin));
        bench::print_row(what, results, bench::refresh_goal_mib);
    }
    ::kill(gateway, SIGKILL);
    ::waitpid(gateway, nullptr, 0);

    if (std::string const what = "media route: 1 GiB file without Range"; chosen(what)) {
        std::vector<bench::Round> asset_rounds;
        for (int round = 0; round < rounds; ++round)
            asset_rounds.push_back(fetch_whole_asset(root.path() / "asset-data"));
        bench::print_row(what, asset_rounds);
    }
    bench::run_update_cases(root.path() / "updates", rounds, chosen);
    return 0;
}
