/*
 * Runs the `upload_file` and `open_file` commands against a temporary data directory and checks
 * their answers, their error texts and the files they leave. The clock is fixed first, because the
 * names of stored uploads are built from it. Uploads must land in the "uploads" directory below
 * the data directory, and `open_file` must accept only files that belong there. What was really
 * opened is read back from the recording opener at the end, so an open that should not have
 * happened shows up as an extra entry.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "library_context.hpp"

namespace tess {

using testing::ClockedContext;

namespace {

// 2026-05-04 00:00:00.123 UTC. The date is 20577 days after the epoch, so 20577 * 86400 =
// 1777852800 seconds, and the 123 milliseconds complete the digits of `fixed_id`. Change the two
// together.
auto const fixed_time = std::chrono::sys_days(std::chrono::May / 4 / 2026) + std::chrono::milliseconds(123);
constexpr std::string_view fixed_id = "1777852800123";

// `bytes` is arbitrary JSON rather than a byte vector, so that tests can also send items outside
// u8 or something that is no array.
nlohmann::json upload(std::string const& name, nlohmann::json bytes)
{
    return { { "request", { { "name", name }, { "bytes", bytes } } } };
}

}

TEST(LocalFiles, UploadStoresBytesUnderATimeIdName)
{
    // The space in the directory name has to show in the answer: `path` keeps it, while `url` must
    // carry it as %20.
    ClockedContext test(fixed_time, "app data");
    // Only the extension of the given name survives, in lower case. The directory parts and
    // "Photo" leave no trace in the stored path.
    auto uploaded = test.invoke("upload_file", upload("../../Photo.JPG", { 0, 255, 10 }));
    ASSERT_TRUE(uploaded) << uploaded.error();
    auto const path = test.data_dir() / "uploads" / ("upload-" + std::string(fixed_id) + ".jpg");
    EXPECT_EQ(*uploaded, (nlohmann::json { { "path", path.string() }, { "url", "file://" + [&] {
        auto text = path.string();
        return text.replace(text.find("app data"), 8, "app%20data");
    }() } }));
    // The explicit length is needed: without it the string would end at the leading NUL and be
    // empty.
    EXPECT_EQ(testing::read_file(path), std::string("\x00\xff\n", 3));

    // Same millisecond: both uploads keep their own bytes.
    auto second = test.invoke("upload_file", upload("b.jpg", { 1 }));
    // An empty array is a valid upload and gives a file of zero bytes. Its .txt extension is not
    // kept but becomes .bin.
    auto empty = test.invoke("upload_file", upload("notes.txt", nlohmann::json::array()));
    ASSERT_TRUE(second && empty);
    EXPECT_EQ((*second)["path"], (test.data_dir() / "uploads" / ("upload-" + std::string(fixed_id) + "-1.jpg")).string());
    // Read again after the second upload, because a shared name would have replaced these three
    // bytes with the single byte 1.
    EXPECT_EQ(testing::read_file(path), std::string("\x00\xff\n", 3));
    EXPECT_EQ(testing::read_file((*second)["path"].get<std::string>()), "\x01");
    EXPECT_TRUE((*empty)["path"].get<std::string>().ends_with(".bin"));
    EXPECT_EQ(std::filesystem::file_size((*empty)["path"].get<std::string>()), 0u);
}

TEST(LocalFiles, UploadBytesAreCheckedBeforeTheCommandRuns)
{
    ClockedContext test(fixed_time);
    struct Case {
        std::string_view name;
        nlohmann::json bytes;
        std::string_view error;
    };
    // Braces build JSON arrays here, so 256 is refused as an item one above the u8 range, while
    // "AAEC" is a plain string and is refused as a whole.
    Case const cases[] = {
        { "256", { 1, 256 }, "invalid value: integer `256`, expected u8" },
        { "-1", { -1 }, "invalid value: integer `-1`, expected u8" },
        { "1.5", { 1.5 }, "invalid type: floating point `1.5`, expected u8" },
        { "text", { "1" }, "invalid type: string \"1\", expected u8" },
        { "not an array", "AAEC", "invalid type: string \"AAEC\", expected a sequence" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto refused = test.invoke("upload_file", upload("x.png", c.bytes));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "invalid args `request` for command `upload_file`: " + std::string(c.error));
    }
    auto missing = test.invoke("upload_file", { { "request", { { "name", "x.png" } } } });
    EXPECT_EQ(missing.error(), "invalid args `request` for command `upload_file`: missing field `bytes`");
    // Checked last, after the refusals above: bad arguments must fail before anything creates the
    // cache directory.
    EXPECT_FALSE(std::filesystem::exists(test.data_dir() / "uploads"));
}

TEST(LocalFiles, OpenFileOpensOnlyCachedFiles)
{
    ClockedContext test(fixed_time);
    auto const uploads = test.data_dir() / "uploads";
    std::filesystem::create_directories(uploads / "a dir");
    std::ofstream(uploads / "a b.png") << "x";
    std::ofstream(test.data_dir() / "outside.png") << "x";
    // A hard link is a second name for the same file, so resolving hard.png still ends inside
    // uploads. Its path alone doesn't show that the file also lives outside.
    std::filesystem::create_hard_link(test.data_dir() / "outside.png", uploads / "hard.png");
    auto const cached = (uploads / "a b.png").string();
    auto encoded = cached;
    encoded.replace(encoded.find("a b.png"), 7, "a%20b.png");

    struct Case {
        std::string_view name;
        std::string path;
        // Compared only when `error` is empty. False means the reference was not opened but is no
        // failure either, as for a blank path or an http URL.
        nlohmann::json answer;
        std::string error;
    };
    std::string const refused_tail = ": only files inside the Tessellarium cache are opened";
    Case const cases[] = {
        { "blank", " \t ", false, "" },
        { "http", "http://example.test/a.png", false, "" },
        { "https", "https://example.test/a.png", false, "" },
        { "asset", "asset://localhost/%2Fa.png", false, "" },
        { "upper-case scheme reaches the file system", "HTTP://example.test/a.png", nullptr,
            "io_error:No such file or directory (os error 2)" },
        { "padded cached path", "  " + cached + "\n", true, "" },
        { "file url with an escaped space", "file://" + encoded, true, "" },
        { "file url with localhost", "file://localhost" + encoded, true, "" },
        { "file url with another host", "file://other" + cached, nullptr,
            "io_error:No such file or directory (os error 2)" },
        { "missing cached file", (uploads / "gone.png").string(), nullptr,
            "io_error:No such file or directory (os error 2)" },
        { "directory inside the cache", (uploads / "a dir").string(), nullptr,
            "io_error:refusing to open " + (uploads / "a dir").string() + refused_tail },
        { "file outside the cache", "/etc/hostname", nullptr, "io_error:refusing to open /etc/hostname" + refused_tail },
        { "dot-dot out of the cache", (uploads / ".." / "outside.png").string(), nullptr,
            "io_error:refusing to open " + (uploads / ".." / "outside.png").string() + refused_tail },
        // Regression: a hard link inside the cache opened a file from outside.
        { "hard link to a file outside", (uploads / "hard.png").string(), nullptr,
            "io_error:refusing to open " + (uploads / "hard.png").string() + refused_tail },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = test.invoke("open_file", { { "path", c.path } });
        if (c.error.empty()) {
            ASSERT_TRUE(opened) << opened.error();
            EXPECT_EQ(*opened, c.answer);
        } else {
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error(), c.error);
        }
    }
    // The padded path and two of the file URLs come out as the same trimmed, decoded path.
    // Comparing the whole list also proves that neither the false answers nor the refusals reached
    // the opener.
    EXPECT_EQ(test.opener().opened(), (std::vector<std::string> { cached, cached, cached }));
}

}
