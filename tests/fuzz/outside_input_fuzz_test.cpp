// Every parser of outside input meets generated and mutated inputs from a
// fixed seed: deep nesting, huge sizes and damaged copies of well-formed
// inputs. Each input only has to be answered: no crash, no hang, and memory
// that stays bounded. What the answers say is checked elsewhere. A hang
// shows as the test's time-out, with the input it hung on named last in
// its output; no input has a time limit of its own, which a busy machine
// could pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/cookie_pairs.hpp"
#include "base/json_text.hpp"
#include "base/text.hpp"
#include "generation/poster_reply.hpp"
#include "generation/video_answers.hpp"
#include "library/image_storage.hpp"
#include "platform/http_client.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/byte_ranges.hpp"
#include "shell/invoke_message.hpp"
#include "support/loopback_server.hpp"
#include "support/test_context.hpp"
#include "trends/hot_list_items.hpp"
#include "trends/private_trends.hpp"
#include "trends/public_source.hpp"
#include "trends/trend_http.hpp"
#include "video/share_link.hpp"
#include "video/tool_cookies.hpp"

namespace tess {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t fixed_seed = 20'260'611;
constexpr std::size_t mutated_inputs = 120;
// A sanitizer build keeps freed memory in quarantine and shadows the rest.
#if defined(__SANITIZE_ADDRESS__)
constexpr long peak_memory_limit_kib = 3 * 1024 * 1024;
#else
constexpr long peak_memory_limit_kib = 1024 * 1024;
#endif

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t index = 0; index < count; ++index)
        text += piece;
    return text;
}

std::string nested(std::string_view open, std::string_view middle, std::string_view close, std::size_t depth)
{
    return repeated(open, depth) + std::string(middle) + repeated(close, depth);
}

struct Input {
    std::string name;
    std::string text;
};

// Values nested `depth` deep, closed and unclosed.
std::vector<Input> deep_values(std::size_t depth)
{
    auto levels = std::to_string(depth);
    return {
        { "arrays " + levels + " deep", nested("[", "", "]", depth) },
        { "objects " + levels + " deep", nested(R"({"a":)", "0", "}", depth) },
        { "arrays in objects " + levels + " deep", nested(R"([{"a":)", "0", "}]", depth / 2) },
        { "unclosed arrays " + levels + " deep", repeated("[", depth) },
        { "tags " + levels + " deep", nested("<item>", "x", "</item>", depth) },
    };
}

std::vector<Input> huge_values()
{
    std::string many_keys = "{";
    for (int index = 0; index < 100'000; ++index)
        many_keys += (index ? ",\"k" : "\"k") + std::to_string(index) + "\":0";
    return {
        { "8 MiB string", "\"" + std::string(8 << 20, 'a') + "\"" },
        { "200,000 elements", "[" + repeated("0,", 199'999) + "0]" },
        { "100,000 keys", many_keys + "}" },
        { "100,000-digit number", "1" + std::string(100'000, '0') },
        { "100,000 lone surrogates", "\"" + repeated("\\ud800", 100'000) + "\"" },
        { "1 MiB of NUL", std::string(1 << 20, '\0') },
        { "200,000 separators", repeated(",;=\t\n", 200'000) },
    };
}

// Damages a well-formed input a few times over: bytes replaced, hostile
// pieces inserted, spans deleted, repeated or cut off, shallow nesting spliced in.
std::string mutated(std::string text, std::mt19937& random)
{
    static constexpr std::array<std::string_view, 24> pieces = { std::string_view("\0", 1), "\xff", "\xc3", "\xed\xa0\x80",
        "\"", "\\", "{", "}", "[", "]", ",", ":", "null", "-0", "1e999", "\\u0000", "\\ud800", "%00", "%", "\r\n",
        "https://", "#HttpOnly_", "=", "bytes=0-," };
    auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size)(random); };
    int steps = std::uniform_int_distribution(1, 4)(random);
    for (int step = 0; step < steps; ++step) {
        auto position = at(text.size());
        switch (std::uniform_int_distribution(0, 5)(random)) {
        case 0:
            if (position < text.size())
                text[position] = static_cast<char>(random());
            break;
        case 1:
            text.insert(position, pieces[at(pieces.size() - 1)]);
            break;
        case 2:
            text.erase(position, at(16));
            break;
        case 3:
            text.insert(position, repeated(text.substr(position, at(64)), at(1000)));
            break;
        case 4:
            text.resize(position);
            break;
        case 5:
            text.insert(position, repeated(at(1) ? "[" : R"({"a":)", at(300)));
            break;
        }
    }
    return text;
}

long peak_memory_kib()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct ChildRun {
    int wait_status { 0 };
    long peak_memory_kib { 0 };
};

// Runs a program with an argument list to its end, output discarded; none
// when it cannot be started.
std::optional<ChildRun> run_child(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    ChildRun run;
    rusage usage {};
    while (::wait4(pid, &run.wait_status, 0, &usage) < 0 && errno == EINTR) { }
    run.peak_memory_kib = usage.ru_maxrss;
    return run;
}

// Commands whose work stays on this machine; the others reach hosts named
// by their arguments or by the compiled-in configuration, and their text
// parsers have rows of their own.
constexpr std::array<std::string_view, 21> local_commands = { "db_list_history", "db_upsert_history",
    "db_delete_history", "db_rename_history", "db_duplicate_history", "db_mark_history_read",
    "db_get_active_history_id", "db_set_active_history_id", "db_upsert_generation_task", "db_running_task_summary",
    "upload_file", "open_file", "open_debug_log", "get_device_id", "get_video_task", "merge_videos", "get_model_options",
    "generate_image_asset", "generate_poster", "generate_video_asset", "execute_skill" };

// What every parser's inputs are served from: a loopback server that answers
// every request with the current body (the feeds, the platforms' hot lists
// and, for the commands, a gateway that is down) and a context around it.
class Harness {
public:
    Harness()
    {
        auto answer = [this](httplib::Request const&, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            response.status = m_status;
            response.set_content(m_body, "application/octet-stream");
        };
        m_server.server().Get(".*", answer);
        m_server.server().Post(".*", answer);
        m_server.start();
        std::ofstream(settings_file()) << m_settings_text;
        fs::create_directories(m_test.data_dir() / "uploads");
        std::ofstream(asset_file()) << std::string(2 << 20, 'v');
    }

    void serve(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }

    std::string origin() const { return m_server.origin(); }
    testing::TestContext const& test() const { return m_test; }
    fs::path settings_file() const { return m_test.resource_dir().parent_path() / "settings.env"; }
    fs::path asset_file() const { return m_test.data_dir() / "uploads" / "clip.mp4"; }
    AssetScope const& scope() const { return m_scope; }

private:
    testing::LoopbackServer m_server;
    std::mutex m_mutex;
    int m_status { 200 };
    std::string m_body;
    std::string m_settings_text { std::string(compiled_settings_text()) + "\nRELAYDOCK_API_BASE=" + m_server.origin()
        + "/v1/fuzz\nRSSHUB_BASE_URL=" + m_server.origin() + "\n" };
    testing::TestContext m_test { m_settings_text };
    AssetScope m_scope { m_test.data_dir() };
};

// The page's invoke: argument text read as the bridge reads it, then every
// local command through the dispatcher. The reader decodes upload_file's
// bytes apart and reads every other command's arguments alike, so the text
// is read once for upload_file and once for the rest, which get copies.
void answer_command_arguments(Harness& harness, std::string const& text)
{
    harness.serve(503, "{}");
    auto const upload = read_command_arguments("upload_file", text);
    auto const others = read_command_arguments("db_list_history", text);
    for (auto name : local_commands) {
        auto const& call = name == "upload_file" ? upload : others;
        if (call)
            (void)testing::answer_text(harness.test().context(),
                CommandArgs(std::string(name), call->payload(), call->upload_bytes()));
    }
}

// Deep documents go through the command-line tool, which parses its
// argument as the window's bridge does, to the commands that used to fall
// over: a crash there ends only the child.
void answer_command_line(Harness& harness, std::string const& text)
{
    for (std::string name : { "db_delete_history", "db_upsert_history", "db_upsert_generation_task", "execute_skill" }) {
        SCOPED_TRACE(name);
        auto run = run_child({ TESS_INVOKE_PATH, "--data-dir", harness.test().data_dir().string(), "--settings",
            harness.settings_file().string(), name, text });
        ASSERT_TRUE(run) << "cannot start the command-line tool";
        EXPECT_TRUE(WIFEXITED(run->wait_status)) << "ended by signal " << WTERMSIG(run->wait_status);
        EXPECT_LT(run->peak_memory_kib, peak_memory_limit_kib);
    }
}

void answer_feed_body(Harness& harness, std::string const& text)
{
    harness.serve(200, text);
    TrendSource source { "fuzz", "fuzz", "tech", std::nullopt, harness.origin() + "/feed", 50, true, false };
    platform::HttpClient client(trend_client_options(harness.test().context().trend_request_time_limit));
    platform::SystemClock clock;
    (void)fetch_public_source(client, source, harness.test().context().env(), std::nullopt, clock);
}

void answer_hot_list(Harness& harness, std::string const& text)
{
    harness.serve(200, text);
    auto origin = harness.origin();
    PlatformOrigins origins { origin, origin, origin, origin, origin, origin, origin };
    nlohmann::json cookies { { "weibo", "SUB=a" }, { "douyin", "s=b" }, { "xiaohongshu", "a1=c" }, { "bilibili", "SESSDATA=d" } };
    platform::SystemClock clock;
    (void)private_trends({ std::nullopt, cookies }, origins, trend_client_options(harness.test().context().trend_request_time_limit), harness.test().context().tasks, clock);
}

void answer_gateway_answer(Harness&, std::string const& text)
{
    (void)extract_json_object(text);
    (void)video_url_from_text(text);
    auto answer = parse_json_text(text);
    if (!answer)
        return;
    (void)json_text(*answer);
    (void)image_url_from_response(*answer);
    (void)image_value_from_response(*answer);
    (void)video_url_from_response(*answer);
    (void)video_task_id_from_response(*answer);
    (void)video_status_from_response(*answer);
}

// Share and cookie texts are argument strings, so they arrive as valid UTF-8.
void answer_share_text(Harness& harness, std::string const& bytes)
{
    auto text = to_valid_utf8(bytes);
    auto link = extract_first_http_url(text);
    // A short link would be resolved over the network.
    if (link && !is_video_short_link(*link))
        (void)normalize_video_tool_url(harness.test().context(), text, std::nullopt);
}

void answer_cookie_text(Harness&, std::string const& bytes)
{
    auto text = to_valid_utf8(bytes);
    (void)cookie_pairs(text);
    (void)looks_like_netscape_cookie_file(text);
    (void)build_netscape_cookie_text("https://www.douyin.com/video/1", text);
}

void answer_range_header(Harness& harness, std::string const& text)
{
    (void)resolve_byte_ranges(text, 0);
    (void)resolve_byte_ranges(text, std::uint64_t { 1 } << 40);
    std::string path = harness.asset_file().string();
    (void)serve_asset(harness.scope(), path, text, "tessellarium://localhost");
}

std::vector<std::string> fixture_feeds()
{
    std::vector<std::string> feeds;
    for (auto const& entry : fs::directory_iterator(fs::path(TESS_FIXTURES_DIR) / "trends" / "feeds")) {
        if (entry.path().stem().extension() == ".feed")
            feeds.push_back(testing::read_file(entry.path()));
    }
    std::ranges::sort(feeds);
    return feeds;
}

std::vector<Input> huge_and_deep_values()
{
    auto values = huge_values();
    std::ranges::move(deep_values(100'000), std::back_inserter(values));
    return values;
}

// A command line holds at most 128 KiB in one argument.
std::vector<Input> deep_values_for_a_command_line()
{
    return { { "arrays 60,000 deep", nested("[", "", "]", 60'000) },
        { "unclosed arrays 100,000 deep", repeated("[", 100'000) } };
}

struct Parser {
    std::string_view name;
    // Where generated values go: "@" marks the spot.
    std::string_view frame;
    // Well-formed inputs that the mutations start from.
    std::vector<std::string> (*seeds)();
    std::vector<Input> (*generated)();
    void (*answer)(Harness&, std::string const&);
};

Parser const parsers[] = {
    { "command_arguments", R"({"record":@,"request":@})",
        [] {
            return std::vector<std::string> { "{}",
                R"({"record":{"id":"r1","recordType":"image","title":"海边","snapshot":{"imageUrl":"/tmp/a.png","list":[1,{"a":null}]},"updatedAt":"2026-01-01T00:00:00Z"},"id":"r1","title":"新","path":"/tmp/a.png","taskId":"t1","preferred":"ts-desktop-0123456789abcdef"})",
                R"({"request":{"name":"a.png","bytes":[137,80,78,71,13,10,26,10],"prompt":"一只猫","model":"gpt-image-2","urls":["asset://localhost/%2Ftmp%2Fa.mp4"],"messages":[{"role":"user","content":"hi"}]}})",
                R"({"task":{"id":"t1","kind":"video","status":"running","title":"t","createdAt":"2026-01-01T00:00:00Z"}})" };
        },
        huge_values, answer_command_arguments },
    { "command_line_arguments", R"({"record":@})", [] { return std::vector<std::string> {}; },
        deep_values_for_a_command_line, answer_command_line },
    { "feed_bodies", "{\"items\":[@]}", fixture_feeds, huge_and_deep_values, answer_feed_body },
    { "hot_list_answers", R"({"data":{"list":[@]}})",
        [] {
            return std::vector<std::string> { R"({"data": {"band_list": [{"word": "微博一", "num": 5}, {"word": ""}]}})",
                R"({"data": {"word_list": [{"word": "抖音一", "hot_value": 100}]}})",
                R"({"data": {"hot_queries": ["小红书一", {"title":"二"}]}})",
                R"({"data": {"list": [{"title": "B站一", "bvid": "BV1", "owner": {"name": "x"}}]}})" };
        },
        huge_and_deep_values, answer_hot_list },
    { "gateway_answers", R"({"choices":[{"message":{"content":@}}],"data":[@]})",
        [] {
            return std::vector<std::string> { R"({"choices":[{"message":{"content":"```json\n{\"title\":\"t\"}\n```"}}]})",
                R"({"data":[{"url":"http://127.0.0.1:1/a.png","b64_json":"iVBORw0KGgo="}]})",
                R"({"id":"task-1","status":"SUCCEEDED","content":{"video_url":"http://127.0.0.1:1/v.mp4"}})" };
        },
        huge_and_deep_values, answer_gateway_answer },
    { "share_texts", "看看 https://www.douyin.com/?modal_id=@ 快来",
        [] {
            return std::vector<std::string> { "复制打开抖音，看看【作品】 https://www.douyin.com/discover?modal_id=7312345 快来看",
                "看 https://www.bilibili.com/video/BV1xx411c7mD， 好看", "链接https://www.xiaohongshu.com/explore/abc？" };
        },
        huge_and_deep_values, answer_share_text },
    { "cookie_texts", "@",
        [] {
            return std::vector<std::string> { "Cookie: a=1; b = 2 ;c",
                "# Netscape HTTP Cookie File\n#HttpOnly_.douyin.com\tTRUE\t/\tTRUE\t0\tsid\tv1\n",
                R"([{"name":"sid","value":"1","domain":".douyin.com"}])", R"({"cookies":[{"name":"a","value":"1"}]})" };
        },
        huge_and_deep_values, answer_cookie_text },
    { "range_headers", "bytes=0-1,@",
        [] {
            return std::vector<std::string> { "bytes=0-99", "bytes=-500", "bytes=100-", "bytes=0-0,2-2,4-4,6-6",
                "bytes=0-,0-,0-" };
        },
        huge_and_deep_values, answer_range_header },
};

void PrintTo(Parser const& parser, std::ostream* out) { *out << parser.name; }

class OutsideInput : public ::testing::TestWithParam<Parser> { };

}

TEST_P(OutsideInput, AnswersEveryGeneratedAndMutatedInput)
{
    auto const& parser = GetParam();
    Harness harness;
    std::vector<Input> inputs;
    std::mt19937 random(fixed_seed);
    auto seeds = parser.seeds();
    for (std::size_t index = 0; !seeds.empty() && index < mutated_inputs; ++index)
        inputs.push_back({ "mutation " + std::to_string(index), mutated(seeds[index % seeds.size()], random) });
    // Generated values last, the deepest at the very end.
    for (auto& value : parser.generated()) {
        std::string text(parser.frame);
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + value.text.size()))
            text.replace(at, 1, value.text);
        inputs.push_back({ value.name, std::move(text) });
    }
    for (auto const& input : inputs) {
        auto label = std::string(parser.name) + ": " + input.name;
        std::fprintf(stderr, "answering %s\n", label.c_str());
        SCOPED_TRACE(label);
        parser.answer(harness, input.text);
    }
    EXPECT_LT(peak_memory_kib(), peak_memory_limit_kib);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, OutsideInput, ::testing::ValuesIn(parsers),
    [](auto const& test) { return std::string(test.param.name); });

}
