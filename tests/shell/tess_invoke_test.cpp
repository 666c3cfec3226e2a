#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/run_command.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

// Runs the command-line tool; arguments are passed single-quoted.
testing::CommandOutput run_tess_invoke(std::filesystem::path const& data_dir, std::string const& arguments)
{
    return testing::run_command(std::string(TESS_INVOKE_PATH) + " --data-dir '" + data_dir.string() + "' " + arguments + " 2>/dev/null");
}

// Runs the command-line tool with the given text on its standard input.
testing::CommandOutput run_tess_invoke_reading(std::filesystem::path const& data_dir, std::string const& name,
    std::string const& input)
{
    auto input_file = data_dir.parent_path() / (data_dir.filename().string() + "-input.json");
    std::ofstream(input_file, std::ios::binary) << input;
    return testing::run_command(std::string(TESS_INVOKE_PATH) + " --data-dir '" + data_dir.string() + "' " + name
        + " - < '" + input_file.string() + "' 2>/dev/null");
}

std::string nested_arrays(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

}

TEST(TessInvoke, AnswersAndRejectsLikeThePageSeesIt)
{
    testing::TempDir dir;
    auto unknown = run_tess_invoke(dir.path(), "NOPE '{}'");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.output, "\"Command NOPE not found\"\n");

    auto device = run_tess_invoke(dir.path(), "get_device_id '{}'");
    EXPECT_EQ(device.status, 0);
    EXPECT_TRUE(device.output.starts_with("\"ts-desktop-")) << device.output;
    EXPECT_EQ(device.output.size(), 27u + 3u);
    EXPECT_EQ("\"" + testing::read_file(dir.path() / "device-id.txt") + "\"\n", device.output);

    testing::TempDir other;
    EXPECT_EQ(run_tess_invoke(other.path(), R"(get_device_id '{"preferred":"  abc  "}')").output, "\"abc\"\n");

    auto log = run_tess_invoke(dir.path(), "open_debug_log");
    EXPECT_EQ(log.status, 0);
    EXPECT_EQ(log.output, "true\n");
}

// Deep arguments ended the process, a field given twice was taken, and an
// upload could not be given at all: the command line is too short for it.
TEST(TessInvoke, ReadsArgumentsFromStandardInputAsTheBridgeDoes)
{
    testing::TempDir dir;
    auto const data = dir.path() / "data";
    std::string const too_deep = "\"invalid args `request` for command `db_delete_history`: nesting deeper than 512 levels\"\n";

    auto deep = run_tess_invoke_reading(data, "db_delete_history", R"({"request":)" + nested_arrays(200'000) + "}");
    EXPECT_EQ(deep.status, 1);
    EXPECT_EQ(deep.output, too_deep);
    auto deep_inline = run_tess_invoke(data, "db_delete_history '{\"request\":" + nested_arrays(30'000) + "}'");
    EXPECT_EQ(deep_inline.status, 1);
    EXPECT_EQ(deep_inline.output, too_deep);

    // Kept snapshots too deep to read leave files alone but delete the record.
    auto deep_kept = run_tess_invoke_reading(data, "db_delete_history",
        R"({"request":{"id":"a","remainingSnapshots":[)" + nested_arrays(200'000) + "]}}");
    EXPECT_EQ(deep_kept.status, 0);
    EXPECT_EQ(deep_kept.output, "true\n");

    auto twice = run_tess_invoke_reading(data, "db_delete_history", R"({"request":{"id":"a","id":"b"}})");
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.output, "\"invalid args `request` for command `db_delete_history`: duplicate field `id`\"\n");

    std::string bytes(3 << 20, '\0');
    std::string text = R"({"request":{"name":"clip.mp4","bytes":[)";
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<char>(index * 131);
        text += (index ? "," : "") + std::to_string(static_cast<unsigned char>(bytes[index]));
    }
    auto upload = run_tess_invoke_reading(data, "upload_file", text + "]}}");
    ASSERT_EQ(upload.status, 0) << upload.output;
    auto path = nlohmann::json::parse(upload.output)["path"].get<std::string>();
    EXPECT_TRUE(path.ends_with(".mp4")) << path;
    EXPECT_TRUE(testing::read_file(path) == bytes);
}

// The resource folder was fixed at build time, so a program moved out of the
// build folder (an installed one) still ran the build folder's tools.
TEST(TessInvoke, FindsItsToolsBesideItsRealExecutable)
{
    namespace fs = std::filesystem;
    testing::TempDir dir;
    auto const program = dir.path() / "lib" / "tessellarium";
    auto const tools = program / "resources" / "bin" / "linux-x86_64";
    fs::create_directories(tools);
    fs::create_directories(dir.path() / "bin");
    fs::copy_file(TESS_INVOKE_PATH, program / "tess-invoke");
    // Started through a relative link from another folder, as an installed
    // program is from <prefix>/bin.
    fs::create_symlink("../lib/tessellarium/tess-invoke", dir.path() / "bin" / "tess-invoke");
    auto merge = [&] {
        return testing::run_command("cd / && '" + (dir.path() / "bin" / "tess-invoke").string() + "' --data-dir '"
            + (dir.path() / "data").string() + "' merge_videos '{\"request\":{\"urls\":[]}}' 2>/dev/null");
    };

    auto without = merge();
    EXPECT_EQ(without.status, 1);
    EXPECT_EQ(without.output, "\"bundled_tool_missing:ffmpeg\"\n");

    fs::create_symlink("/usr/bin/ffmpeg", tools / "ffmpeg");
    auto with = merge();
    EXPECT_EQ(with.status, 1);
    EXPECT_EQ(with.output, "\"tool_failed:no videos to merge\"\n");
}

// Libraries that only some commands call are loaded at their first call:
// libcurl (a request), ICU (a URL's host) and libarchive (an update, which
// brings libxml2 and ICU too). Linked with the program, they were most of
// every command's start-up. The loader names each library it loads under
// LD_DEBUG=libs.
TEST(TessInvoke, LoadsLibrariesOnlyWhenACommandUsesThem)
{
    struct Case {
        std::string arguments;
        std::vector<std::string> loaded;
        std::vector<std::string> not_loaded;
    };
    std::vector<Case> const cases = {
        { "db_list_history '{}'", { "libsqlite3" }, { "libcurl", "libicuuc", "libarchive", "libxml2" } },
        { R"(db_upsert_history '{"record":{"id":"a","recordType":"image","title":"t","snapshot":{}}}')",
            { "libsqlite3" }, { "libcurl", "libicuuc", "libarchive" } },
        // A share link's host is checked (the tool then finds nothing
        // listening on the loopback port).
        { R"(parse_video '{"url":"see http://127.0.0.1:9/v"}')", { "libicuuc" }, { "libcurl", "libarchive" } },
        // An article preview is fetched with libcurl.
        { R"(get_trend_article '{"request":{"url":"http://127.0.0.1:9/a"}}')", { "libcurl" }, { "libarchive" } },
    };
    testing::TempDir dir;
    for (auto const& c : cases) {
        auto const run = testing::run_command("LD_DEBUG=libs " + std::string(TESS_INVOKE_PATH) + " --data-dir '"
            + dir.path().string() + "' " + c.arguments + " 2>&1 >/dev/null");
        for (auto const& library : c.loaded)
            EXPECT_NE(run.output.find(library), std::string::npos) << c.arguments << " loads no " << library;
        for (auto const& library : c.not_loaded)
            EXPECT_EQ(run.output.find(library), std::string::npos) << c.arguments << " loads " << library;
    }
}

}
