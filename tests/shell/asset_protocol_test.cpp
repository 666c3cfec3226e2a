/*
 * Checks how files from the cache folders are served to the page: which paths are allowed, how
 * they are decoded, and how whole files and byte ranges are sent. The fixture builds a directory
 * tree with allowed files, outside files and links between them, then sends escaped paths through
 * serve_asset. A whole file comes back as an open file with a length, while ranges come back as
 * bytes in the body, so the two are checked differently. File contents follow a repeating
 * alphabet, which lets a test work out any expected slice by itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "shell/asset_protocol.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

namespace fs = std::filesystem;

// Passed to each serve_asset call and expected back in the allow-origin header, for refusals as
// well as for files.
constexpr std::string_view origin = "tessellarium://localhost";

// The page's file-source conversion: the whole path as one URL component.
std::string encode(std::string_view path)
{
    // The leading slash belongs to the URL; the path's own slashes are escaped after it. "/tmp/a
    // b" becomes "/%2Ftmp%2Fa%20b".
    std::string encoded = "/";
    // The bytes must be unsigned: isalnum is undefined for negative values, and a sign-extended
    // byte would not print as two hex digits.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
            encoded += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating NUL.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

// Byte n is the letter at n % 26, so byte 1990 is 'o' (1990 - 76 * 26 = 14). Offsets that differ
// by a multiple of 26 look alike, so content alone does not tell them apart.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<char>('a' + index % 26);
    return bytes;
}

// What a file body sends, read as the web view and the media route read it.
std::string file_body_text(HttpResponse const& response)
{
    if (!response.file_body)
        return "<no file body>";
    // pread starts at offset 0 whatever the descriptor's position is and leaves that position
    // alone. A short read shortens the result and a failed one gives an empty string, so either
    // shows up as a mismatch.
    std::string bytes(response.file_body->length, '\0');
    auto got = ::pread(response.file_body->file->get(), bytes.data(), bytes.size(), 0);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
}

void write(fs::path const& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a test asks for it.
    std::ofstream(path, std::ios::binary) << bytes;
}

class AssetProtocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        write(data / "uploads" / "a.png", "\x89PNG\r\n\x1a\nrest");
        write(data / "video-tools" / "clips" / "v.mp4", pattern(2000));
        write(data / "device-id.txt", "id");
        write(root.path() / "outside" / "secret.txt", "secret");
        // As plain text this path starts with the path of "uploads", so a prefix comparison that
        // ignores component borders would let it through.
        write(data / "uploads-old" / "b.png", "b");
        fs::create_directories(data / "uploads" / "folder");
        // The first link leads out of the data directory, the second from one cache folder into
        // the other. Telling them apart takes the link's target, not its own location.
        fs::create_symlink(root.path() / "outside" / "secret.txt", data / "uploads" / "escape.txt");
        fs::create_symlink(data / "uploads" / "a.png", data / "video-tools" / "link.png");
        // A hard link has no target to resolve: its path really lies in "uploads", so a check of
        // the resolved path alone would accept it.
        fs::create_hard_link(root.path() / "outside" / "secret.txt", data / "uploads" / "hard.txt");
    }

    // Takes a plain path and escapes it as the page would. Tests of malformed or unescaped URLs
    // call serve_asset directly. A range of nullopt stands for a request without a Range header.
    HttpResponse get(std::string_view path, std::optional<std::string_view> range = std::nullopt) const
    {
        return serve_asset(scope, encode(path), range, origin);
    }

    // The order of these members matters: data is derived from root and scope from data. The scope
    // is built before SetUp writes the cache files.
    testing::TempDir root;
    fs::path data { root.path() / "data" };
    AssetScope scope { data };
};

}

TEST_F(AssetProtocol, AnswersOnlyRegularFilesInsideTheCacheRoots)
{
    struct Case {
        std::string name;
        std::string path;
        int status;
    };
    // Paths outside the scope get 403 whether or not they would be readable; 404 is kept for a
    // name inside the scope that does not exist. A parent component is refused even when it leads
    // back to an allowed file, as in "uploads/folder/../a.png".
    Case const cases[] = {
        { "file in uploads", (data / "uploads/a.png").string(), 200 },
        { "file in a sub-folder of video-tools", (data / "video-tools/clips/v.mp4").string(), 200 },
        { "link to a file inside the scope", (data / "video-tools/link.png").string(), 200 },
        { "file directly in the data directory", (data / "device-id.txt").string(), 403 },
        { "file elsewhere on disk", "/etc/hostname", 403 },
        { "parent component back out of the scope", (data / "uploads/../device-id.txt").string(), 403 },
        { "parent component that stays inside", (data / "uploads/folder/../a.png").string(), 403 },
        { "link escaping the scope", (data / "uploads/escape.txt").string(), 403 },
        // Regression: a hard link is a second name for a file from outside.
        { "hard link to a file outside", (data / "uploads/hard.txt").string(), 403 },
        { "sibling sharing the root's prefix", (data / "uploads-old/b.png").string(), 403 },
        { "missing file in scope", (data / "uploads/none.png").string(), 404 },
        { "directory in scope", (data / "uploads/folder").string(), 403 },
        { "the root itself", (data / "uploads").string(), 403 },
        { "relative path", "uploads/a.png", 403 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = get(c.path);
        EXPECT_EQ(response.status, c.status);
        // The lower-case name here and the mixed-case one in the range test must find the same
        // header, so header lookup has to ignore case.
        EXPECT_EQ(response.header("access-control-allow-origin"), origin);
        if (c.status != 200) {
            EXPECT_EQ(response.body, "");
        }
    }
}

TEST_F(AssetProtocol, DecodesTheWholePathAsOneComponent)
{
    auto response = get((data / "uploads/a.png").string());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Type"), "image/png");
    EXPECT_EQ(file_body_text(response), "\x89PNG\r\n\x1a\nrest");
    // An absolute path that was not escaped is accepted too, since its own first slash serves as
    // the URL's.
    EXPECT_EQ(serve_asset(scope, (data / "uploads/a.png").string(), std::nullopt, origin).status, 200);
    EXPECT_EQ(serve_asset(scope, "/%zz", std::nullopt, origin).status, 403);
    // The escape decodes to a NUL. C file calls would stop there and open a.png, so the request
    // has to be refused rather than shortened.
    EXPECT_EQ(serve_asset(scope, encode((data / "uploads/a.png").string()) + "%00", std::nullopt, origin).status, 403);
}

TEST_F(AssetProtocol, WholeFileIsSentFromTheFile)
{
    // Regression: a request without a Range header read the whole file into memory.
    auto response = get((data / "video-tools/clips/v.mp4").string());
    EXPECT_EQ(response.status, 200);
    // The body stays empty because the bytes travel through file_body; Content-Length must still
    // give the full size.
    EXPECT_EQ(response.body, "");
    EXPECT_EQ(response.header("Content-Length"), "2000");
    EXPECT_EQ(file_body_text(response), pattern(2000));
}

TEST_F(AssetProtocol, AnswersByteRanges)
{
    // first and length locate the expected slice of the pattern. They are zero for the 416 cases,
    // where no slice is compared.
    struct Case {
        std::string_view name, range;
        int status;
        std::string_view content_range;
        std::size_t first, length;
    };
    // Regression: a last position at or past the end used to be refused with
    // 416; it means "to the end".
    Case const cases[] = {
        { "first hundred bytes", "bytes=0-99", 206, "bytes 0-99/2000", 0, 100 },
        { "open end", "bytes=1500-", 206, "bytes 1500-1999/2000", 1500, 500 },
        { "end past the file is clamped", "bytes=1990-99999999", 206, "bytes 1990-1999/2000", 1990, 10 },
        { "end exactly at the size is clamped", "bytes=0-2000", 206, "bytes 0-1999/2000", 0, 2000 },
        { "suffix", "bytes=-10", 206, "bytes 1990-1999/2000", 1990, 10 },
        { "suffix longer than the file", "bytes=-5000", 206, "bytes 0-1999/2000", 0, 2000 },
        { "blanks around the range", " bytes= 5-6 ", 206, "bytes 5-6/2000", 5, 2 },
        { "start at the size", "bytes=2000-", 416, "bytes */2000", 0, 0 },
        { "start past the size", "bytes=2500-2600", 416, "bytes */2000", 0, 0 },
        { "end before start", "bytes=10-5", 416, "bytes */2000", 0, 0 },
        { "empty suffix", "bytes=-0", 416, "bytes */2000", 0, 0 },
        { "not a byte range", "items=0-5", 416, "bytes */2000", 0, 0 },
        { "garbage", "bytes=a-b", 416, "bytes */2000", 0, 0 },
    };
    auto const whole = pattern(2000);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = get((data / "video-tools/clips/v.mp4").string(), c.range);
        EXPECT_EQ(response.status, c.status);
        // A served range names its inclusive first and last byte. A refused one has "*" in their
        // place but still gives the size, so the client can ask again.
        EXPECT_EQ(response.header("Content-Range"), c.content_range);
        EXPECT_EQ(response.header("Access-Control-Allow-Origin"), origin);
        // Refused ranges too name the file's type, as every answer about a file does.
        EXPECT_EQ(response.header("Content-Type"), "video/mp4");
        if (c.status == 206) {
            EXPECT_EQ(response.header("Accept-Ranges"), "bytes");
            EXPECT_EQ(response.header("Access-Control-Expose-Headers"), "content-range");
            EXPECT_EQ(response.header("Content-Length"), std::to_string(c.length));
            EXPECT_EQ(response.body, whole.substr(c.first, c.length));
        }
    }
}

TEST_F(AssetProtocol, CutsALongRangeToTheCap)
{
    write(data / "uploads" / "big.mp4", pattern(5 * 1024 * 1024));
    auto response = get((data / "uploads/big.mp4").string(), "bytes=100-");
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(response.body.size(), asset_range_cap);
    // The last position is 100 + 1024000 - 1 = 1024099, so this line also fixes the cap at
    // 1,024,000 bytes. The total after the slash remains the full 5 MiB, which tells the client
    // that more is left.
    EXPECT_EQ(response.header("Content-Range"), "bytes 100-1024099/5242880");
    EXPECT_EQ(response.body, pattern(5 * 1024 * 1024).substr(100, asset_range_cap));
}

TEST_F(AssetProtocol, AnswersSeveralRangesAsMultipart)
{
    // Byte 26 starts the alphabet again, so both parts read "abcd" and only their Content-Range
    // lines differ.
    auto response = get((data / "video-tools/clips/v.mp4").string(), "bytes=0-3, 26-29");
    ASSERT_EQ(response.status, 206);
    auto type = std::string(response.header("Content-Type").value_or(""));
    ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary="));
    auto boundary = type.substr(type.find('=') + 1);
    EXPECT_GE(boundary.size(), 16u);
    // Each part is a delimiter line, its headers, a blank line, the bytes and a line break. The
    // closing delimiter has two extra hyphens.
    std::string const want = "--" + boundary + "\r\nContent-Type: video/mp4\r\nContent-Range: bytes 0-3/2000\r\n\r\nabcd\r\n"
        + "--" + boundary + "\r\nContent-Type: video/mp4\r\nContent-Range: bytes 26-29/2000\r\n\r\nabcd\r\n"
        + "--" + boundary + "--\r\n";
    EXPECT_EQ(response.body, want);
    EXPECT_EQ(response.header("Content-Length"), std::to_string(want.size()));
    // The same ranges asked for again must get a different boundary, which shows in the
    // Content-Type because the boundary is part of it.
    EXPECT_NE(get((data / "video-tools/clips/v.mp4").string(), "bytes=0-3,26-29").header("Content-Type"), type);
}

TEST_F(AssetProtocol, HoldsARangeListToOneCappedAnswer)
{
    // Regression: every listed range became its own part, so 2,000 ranges
    // over a large file built an answer of thousands of times its size.
    auto const size = std::size_t { 2 * 1024 * 1024 };
    write(data / "uploads" / "long.mp4", pattern(size));
    // Builds count ranges of length bytes, each starting step bytes after the one before. With
    // step 2 and length 1 the list is 0-0,2-2,4-4 and so on, leaving one-byte gaps so that the
    // ranges do not touch.
    auto list = [](std::size_t count, std::size_t step, std::size_t length) {
        std::string header = "bytes=";
        for (std::size_t index = 0; index < count; ++index)
            header += (index ? "," : "") + std::to_string(index * step) + "-" + std::to_string(index * step + length - 1);
        return header;
    };
    struct Case {
        std::string name, range;
        std::size_t first, length;
    };
    // Each list must shrink to one span from the lowest start to the highest end, cut to the byte
    // cap. With one range too many at step 10, the last one starts at asset_part_cap * 10 and is
    // two bytes long, hence the length. The two 600,000-byte ranges add up to 1,200,000, over the
    // cap of 1,024,000. The 2,000 small ranges end at byte 3998, giving 3999 bytes.
    Case const cases[] = {
        { "overlapping ranges join", "bytes=0-9,5-19", 0, 20 },
        { "adjacent ranges join, in any order", "bytes=10-19,0-9", 0, 20 },
        { "the whole file twice", "bytes=0-,0-", 0, asset_range_cap },
        { "more parts than the cap", list(asset_part_cap + 1, 10, 2), 0, asset_part_cap * 10 + 2 },
        { "few parts over the byte cap", "bytes=0-599999,1000000-1599999", 0, asset_range_cap },
        { "2,000 ranges across the file", list(2000, 1024, 1000), 0, asset_range_cap },
        { "2,000 small ranges", list(2000, 2, 1), 0, 3999 },
    };
    auto const whole = pattern(size);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = get((data / "uploads/long.mp4").string(), c.range);
        EXPECT_EQ(response.status, 206);
        EXPECT_EQ(response.header("Content-Type"), "video/mp4");
        EXPECT_EQ(response.header("Content-Range"),
            "bytes " + std::to_string(c.first) + "-" + std::to_string(c.first + c.length - 1) + "/" + std::to_string(size));
        EXPECT_EQ(response.body.size(), c.length);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of up to a
        // megabyte.
        EXPECT_TRUE(response.body == whole.substr(c.first, c.length));
    }
}

}
