/*
 * Checks what the path functions, the event log and the device identifier leave on disk, including
 * permissions and system error texts. Apart from the hash vectors, each test builds its own
 * TestContext, whose data directory does not exist until the tested code or the test makes it.
 * Functions called directly take test.context() and fail with an error object; test.invoke runs a
 * command by name, with JSON arguments and a plain text error. The expected fingerprint spells out
 * linux and x86_64, so it holds on that platform alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <thread>

#include "shell/app_paths.hpp"
#include "shell/device_id.hpp"
#include "shell/event_log.hpp"
#include "support/test_context.hpp"

namespace tess {

using testing::read_file;
using testing::TestContext;

namespace {

void write_file(std::filesystem::path const& path, std::string_view content)
{
    // The stream is a temporary, closed at the end of this statement, so the content can be read
    // back as soon as the function returns. Binary mode and the view's length keep line feeds and
    // NUL bytes as given.
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<nlohmann::json> log_lines(std::filesystem::path const& path)
{
    // Each line must be a whole JSON value: a torn or empty line makes parse throw, which fails
    // the calling test. A file that cannot be opened gives an empty vector.
    std::vector<nlohmann::json> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

}

TEST(AppPaths, CreateTheirDirectoriesButNoFiles)
{
    TestContext test;
    auto const& context = test.context();
    EXPECT_EQ(uploads_root(context).value(), test.data_dir() / "uploads");
    EXPECT_EQ(download_root(context).value(), test.data_dir() / "video-tools");
    EXPECT_TRUE(std::filesystem::is_directory(test.data_dir() / "uploads"));
    EXPECT_TRUE(std::filesystem::is_directory(test.data_dir() / "video-tools"));
    EXPECT_EQ(log_path(context).value(), test.data_dir() / "tessellarium-desktop.log");
    EXPECT_EQ(device_id_path(context).value(), test.data_dir() / "device-id.txt");
    EXPECT_FALSE(std::filesystem::exists(test.data_dir() / "device-id.txt"));
    struct stat info;
    ASSERT_EQ(::stat(test.data_dir().c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: everything for
    // the owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(AppPaths, ReportTheSystemsErrorText)
{
    TestContext test;
    std::filesystem::create_directories(test.data_dir());
    // A plain file holds the name the directory needs, which the system reports as error 17. The
    // log and the identifier need just the data directory, so their paths still resolve.
    write_file(test.data_dir() / "uploads", "not a directory");
    EXPECT_EQ(uploads_root(test.context()).error().text(), "io_error:File exists (os error 17)");
    EXPECT_TRUE(log_path(test.context()).has_value());
    EXPECT_TRUE(device_id_path(test.context()).has_value());

    platform::FixedPathResolver no_home({}, {});
    CommandContext context { no_home, test.context().opener, test.context().clock, test.context().tasks, "" };
    EXPECT_EQ(log_path(context).error().text(), "io_error:unknown path");
}

TEST(EventLog, WritesOneCompactLinePerEvent)
{
    TestContext test;
    ASSERT_TRUE(append_log(test.context(), "image.asset.request", { { "prompt", "画一只猫\x01" }, { "model", "m" } }));
    auto text = read_file(test.data_dir() / "tessellarium-desktop.log");
    EXPECT_TRUE(text.starts_with(R"({"data":{"model":"m","prompt":"画一只猫\u0001"},"event":"image.asset.request","ts":")"))
        << text;
    EXPECT_TRUE(text.ends_with("+00:00\"}\n")) << text;
    struct stat info;
    ASSERT_EQ(::stat((test.data_dir() / "tessellarium-desktop.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(EventLog, ConcurrentLinesStayWhole)
{
    TestContext test;
    std::vector<std::thread> writers;
    // Eight threads write 100 lines each, 800 in all. With 2000 bytes of padding, a line written
    // in pieces is likely to mix with another thread's; a mixed line fails to parse and a lost one
    // lowers the count.
    for (int writer = 0; writer < 8; ++writer) {
        writers.emplace_back([&, writer] {
            for (int line = 0; line < 100; ++line)
                (void)append_log(test.context(), "test.line", { { "writer", writer }, { "pad", std::string(2000, 'x') } });
        });
    }
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(log_lines(test.data_dir() / "tessellarium-desktop.log").size(), 800u);
}

TEST(EventLog, FailsWhenTheDataDirectoryCannotBeMade)
{
    TestContext test;
    // Only the parent is made, so that a file can take the data directory's own name.
    std::filesystem::create_directories(test.data_dir().parent_path());
    write_file(test.data_dir(), "a file where the directory belongs");
    EXPECT_EQ(append_log(test.context(), "x", {}).error().text(), "io_error:File exists (os error 17)");
}

TEST(OpenDebugLog, CreatesTheLogOnceThenOpensIt)
{
    TestContext test;
    auto log = test.data_dir() / "tessellarium-desktop.log";
    EXPECT_EQ(test.invoke("open_debug_log").value(), true);
    // A null argument must act like none. This second call finds the log and adds no line to it,
    // so the log keeps one line while the opener records two.
    EXPECT_EQ(test.invoke("open_debug_log", nullptr).value(), true);
    auto lines = log_lines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "log.created");
    EXPECT_EQ(lines[0]["data"], nlohmann::json({ { "path", log.string() } }));
    EXPECT_EQ(test.opener().opened(), (std::vector<std::string> { log.string(), log.string() }));
}

TEST(DeviceId, FnvReferenceVectors)
{
    // With no bytes to mix in, the hash is its starting value; "a" goes through one round of xor
    // and multiply.
    EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
}

TEST(DeviceId, FingerprintReadsUserAndHostVariablesInOrder)
{
    TestContext test;
    auto fingerprint_with = [&](std::vector<std::pair<char const*, char const*>> variables) {
        // The environment belongs to the whole process, so each call first clears all five names;
        // otherwise a case would see the machine's values or those left by the case before.
        for (auto const* name : { "USER", "USERNAME", "LOGNAME", "HOSTNAME", "COMPUTERNAME" })
            ::unsetenv(name);
        for (auto const& [name, value] : variables)
            ::setenv(name, value, 1);
        return stable_device_fingerprint(test.context()).value();
    };
    auto expected = [&](std::string_view user, std::string_view host) {
        char hex[17];
        auto text = "tessellarium|linux|x86_64|" + std::string(user) + "|" + std::string(host) + "|" + test.data_dir().string();
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a_64(text)));
        return "ts-desktop-" + std::string(hex);
    };
    EXPECT_EQ(fingerprint_with({ { "USER", "u" }, { "USERNAME", "n" }, { "HOSTNAME", "h" } }), expected("u", "h"));
    // A variable that is set but empty still counts: the empty USER ends the search, and
    // USERNAME's "n" is not used.
    EXPECT_EQ(fingerprint_with({ { "USER", "" }, { "USERNAME", "n" } }), expected("", ""));
    EXPECT_EQ(fingerprint_with({ { "LOGNAME", "l" }, { "COMPUTERNAME", "c" } }), expected("l", "c"));
    EXPECT_EQ(fingerprint_with({}), expected("", ""));
    // The prefix "ts-desktop-" has 11 characters and the hash 16.
    EXPECT_EQ(fingerprint_with({}).size(), 27u);
    // The directory's path goes into the hash, but working it out must not create it.
    EXPECT_FALSE(std::filesystem::exists(test.data_dir()));
}

TEST(DeviceId, StoresTheFirstChoiceAndKeepsIt)
{
    struct Case {
        std::string_view name;
        std::optional<std::string_view> stored;
        nlohmann::json preferred;
        std::optional<std::string_view> want; // none: the fingerprint
        // What the file holds afterwards; none means it holds the answer. It differs from `want`
        // where trimming affects just the answer: a stored "stored-id\n" answers "stored-id" and
        // stays as it was.
        std::optional<std::string_view> file_after;
    };
    Case const cases[] = {
        { "fresh, no preferred", std::nullopt, nullptr, std::nullopt, std::nullopt },
        { "fresh, preferred trimmed", std::nullopt, "  abc  ", "abc", "abc" },
        { "blank preferred counts as none", std::nullopt, " \u3000 ", std::nullopt, std::nullopt },
        { "stored value wins", "stored-id", "other", "stored-id", "stored-id" },
        { "stored line feed trimmed, file kept", "stored-id\n", "other", "stored-id", "stored-id\n" },
        { "blank file replaced", "  \n", "new", "new", "new" },
        { "invalid UTF-8 replaced", "\xff\xfe", "new", "new", "new" },
        // The identifier goes into a header: CR, LF or NUL inside it split the request.
        { "stored CR LF inside replaced", "id\r\nx-other: 1", "new", "new", "new" },
        { "stored NUL inside replaced", std::string_view("id\0x", 4), "new", "new", "new" },
        { "preferred with LF inside passed over", std::nullopt, "id\nx-other: 1", std::nullopt, std::nullopt },
        { "preferred with DEL passed over", std::nullopt, "id\x7f", std::nullopt, std::nullopt },
        // Regression: a preferred id past the short-string buffer was stored
        // from freed memory.
        { "27-character preferred kept byte for byte", std::nullopt, " ts-web-5f0c9a1e-77b2-4d1c-9\n",
            "ts-web-5f0c9a1e-77b2-4d1c-9", "ts-web-5f0c9a1e-77b2-4d1c-9" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext test;
        if (c.stored) {
            std::filesystem::create_directories(test.data_dir());
            write_file(test.data_dir() / "device-id.txt", *c.stored);
        }
        auto answer = test.invoke("get_device_id", { { "preferred", c.preferred } });
        ASSERT_TRUE(answer.has_value()) << answer.error();
        // Computed under the same environment as the call, so it matches whatever earlier tests
        // left in the variables.
        auto want = c.want ? std::string(*c.want) : stable_device_fingerprint(test.context()).value();
        EXPECT_EQ(*answer, want);
        EXPECT_EQ(read_file(test.data_dir() / "device-id.txt"), c.file_after ? std::string(*c.file_after) : want);
        // By now an identifier is stored, so a new preference must no longer change the answer.
        EXPECT_EQ(test.invoke("get_device_id", { { "preferred", "later" } }).value(), want);
    }
}

TEST(DeviceId, ADirectoryInPlaceOfTheFileIsTheSystemsError)
{
    // Regression: reading the directory threw, and the page saw
    // "tool_failed:internal error: basic_filebuf…".
    TestContext test;
    std::filesystem::create_directories(test.data_dir() / "device-id.txt");
    EXPECT_EQ(test.invoke("get_device_id", { { "preferred", "id" } }).error(), "io_error:Is a directory (os error 21)");
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(test.data_dir()))
        names.push_back(entry.path().filename().string());
    // Nothing beside it but the event log's line on the failure.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string> { "device-id.txt", "tessellarium-desktop.log" }));
}

TEST(DeviceId, ReplacesAStoredFileWholeNeverWritingIntoIt)
{
    // Regression: the new identifier was written into the old file, so a crash
    // in the middle left a truncated identifier for every later start.
    TestContext test;
    std::filesystem::create_directories(test.data_dir());
    auto const stored = test.data_dir() / "device-id.txt";
    auto const other_name = test.data_dir() / "same-file";
    write_file(stored, "   ");
    // Both names now share one file. Writing into it would show the new identifier under
    // "same-file" as well; putting a new file in its place leaves the three blanks there.
    std::filesystem::create_hard_link(stored, other_name);
    EXPECT_EQ(test.invoke("get_device_id", { { "preferred", "new-id" } }).value(), "new-id");
    EXPECT_EQ(read_file(stored), "new-id");
    EXPECT_EQ(read_file(other_name), "   ");
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(test.data_dir()))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    // No temporary file stays behind, and the successful call writes no log line.
    EXPECT_EQ(names, (std::vector<std::string> { "device-id.txt", "same-file" }));
}

}
