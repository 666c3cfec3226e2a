/*
 * Checks how media references become local paths, which of those paths count as cached files, and
 * which cached files may be removed once a snapshot is deleted. The steps build on each other: a
 * reference is mapped to a path, the path is tested against the cache roots, accepted paths are
 * gathered in a `PathSet`, and cleanup removes what the deleted snapshot names and no kept one
 * reaches. The file tests work on real files and links in a temporary directory, because links
 * can't be judged from the text of a path.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/text.hpp"
#include "library/asset_cleanup.hpp"
#include "library/media_cache.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

// encodeURIComponent, as the page's file-source conversion applies it.
std::string encode_component(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type matters: a byte such as 0xE4 could be negative as a plain char, which
    // `std::isalnum` doesn't allow and which would make `c >> 4` a negative index.
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // The high half of the byte comes first: "/" is 0x2F, so this adds `hex[2]` and then
            // `hex[15]`, giving %2F. Text in UTF-8 is escaped byte by byte.
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

std::string asset_url(std::filesystem::path const& path)
{
    return "asset://localhost/" + encode_component(path.string());
}

// Creates missing parent directories and replaces an existing file. The stream is a temporary, so
// it is closed, and the content written out, before the function returns.
void write_file(std::filesystem::path const& path, std::string_view content = "x")
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

}

TEST(MediaCache, MapsMediaReferencesToLocalPaths)
{
    struct Case {
        std::string_view name, reference;
        // `std::nullopt` stands for a reference that names no local file.
        std::optional<std::string> want;
    };
    // The forms are treated differently: a file URL has its dot segments resolved, so
    // /data/./a/../x.png becomes /data/x.png, while a plain absolute path keeps its "..". The host
    // is ignored for asset URLs, but a file URL may name only localhost, in either case, or no
    // host.
    Case const cases[] = {
        { "asset url", "asset://localhost/%2Fdata%2Fuploads%2Fa%20b.png", "//data/uploads/a b.png" },
        { "asset url, other host ignored", "asset://elsewhere/%2Fx.png", "//x.png" },
        { "asset url, query dropped", "asset://localhost/%2Fx.png?v=1#f", "//x.png" },
        { "file url", "file:///data/uploads/a%20b.png", "/data/uploads/a b.png" },
        { "file url with localhost", "file://localhost/data/x.png", "/data/x.png" },
        { "file url with LOCALHOST", "FILE://LOCALHOST/data/x.png", "/data/x.png" },
        { "file url with another host", "file://otherhost/data/x.png", std::nullopt },
        { "file url dot segments", "file:///data/./a/../x.png", "/data/x.png" },
        { "file url keeps bytes", "file:///data/%FF.png", "/data/\xff.png" },
        { "absolute path", "  /data/uploads/x.png\t", "/data/uploads/x.png" },
        { "absolute path with ..", "/data/../x.png", "/data/../x.png" },
        { "relative path", "uploads/x.png", std::nullopt },
        { "http", "http://example.test/x.png", std::nullopt },
        { "https", "https://example.test/x.png", std::nullopt },
        { "upper-case HTTP parses as http", "HTTP://example.test/x.png", std::nullopt },
        { "data url", "data:image/png;base64,AAAA", std::nullopt },
        { "other scheme", "ftp://example.test/x.png", std::nullopt },
        { "blank", " \u3000 ", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = local_path_from_media_url(c.reference);
        // An assertion rather than an expectation, since the body below dereferences `c.want`
        // whenever a path was returned.
        ASSERT_EQ(path.has_value(), c.want.has_value());
        if (path) {
            EXPECT_EQ(path->string(), *c.want);
        }
    }
}

TEST(MediaCache, PercentDecodesOnlyValidEscapes)
{
    struct Case {
        std::string_view input, want;
    };
    // An escape needs two hex digits of either case; anything else stays as written, and "+" is
    // not turned into a space. A decoded byte that is not valid UTF-8 becomes U+FFFD, whereas the
    // file URL case in the test above keeps the raw byte 0xFF.
    Case const cases[] = {
        { "%E4%B8%AD", "中" },
        { "a%2", "a%2" },
        { "a%", "a%" },
        { "%zz%4", "%zz%4" },
        { "%4a%4A", "JJ" },
        { "a+b", "a+b" },
        { "%FF", "\uFFFD" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(percent_decode_url_path(c.input), c.want);
    }
}

TEST(MediaCache, InsideTheRootsByComponents)
{
    testing::TestContext test;
    auto roots = managed_cache_roots(test.context());
    ASSERT_TRUE(roots);
    auto const data = test.data_dir();
    write_file(data / "uploads" / "a.png");
    // "uploads" is a prefix of this directory's name, so comparing paths as text would wrongly
    // take the file as cached.
    write_file(data / "uploads-old" / "b.png");
    write_file(data / "video-tools" / "v" / "c.mp4");
    write_file(data / "outside.png");
    std::filesystem::create_symlink(data / "outside.png", data / "uploads" / "link-out.png");
    std::filesystem::create_symlink(data / "uploads" / "a.png", data / "link-in.png");
    std::filesystem::create_hard_link(data / "outside.png", data / "uploads" / "hard-out.png");

    struct Case {
        std::string_view name;
        std::filesystem::path path;
        // `inside` is the wanted answer of `is_managed_cache_path`, `file` that of
        // `is_managed_cache_file`. They differ for directories and for the hard link, which lie
        // inside a root but must not be used as cached files.
        bool inside, file;
    };
    // Symbolic links are judged by their target, so link-in.png counts as cached though it lies
    // outside, and link-out.png does not. A missing file is refused by both functions, even below
    // a root.
    Case const cases[] = {
        { "file in uploads", data / "uploads" / "a.png", true, true },
        { "file deep in video-tools", data / "video-tools" / "v" / "c.mp4", true, true },
        { "sibling with the root's name as prefix", data / "uploads-old" / "b.png", false, false },
        { "root itself", data / "uploads", true, false },
        { "directory in a root", data / "video-tools" / "v", true, false },
        { "dot-dot out of a root", data / "uploads" / ".." / "outside.png", false, false },
        { "link inside pointing out", data / "uploads" / "link-out.png", false, false },
        { "link outside pointing in", data / "link-in.png", true, true },
        // Regression: a second name inside a root let a file from outside through.
        { "hard link inside to a file outside", data / "uploads" / "hard-out.png", true, false },
        { "missing file", data / "uploads" / "gone.png", false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_managed_cache_path(c.path, *roots), c.inside);
        EXPECT_EQ(is_managed_cache_file(c.path, *roots), c.file);
    }
}

TEST(MediaCache, PathSetComparesComponents)
{
    PathSet set;
    // Inserted with the double slash that decoding an asset URL produces, so that such a path
    // equals the plain one. Repeated slashes, "." and a trailing slash make no difference, but
    // ".." is not resolved and letter case counts.
    set.insert("//data/uploads/x.png");
    EXPECT_TRUE(set.contains("/data/uploads/x.png"));
    EXPECT_TRUE(set.contains("/data//uploads/./x.png/"));
    EXPECT_FALSE(set.contains("/data/uploads/../uploads/x.png"));
    EXPECT_FALSE(set.contains("/data/uploads/X.png"));
}

TEST(MediaCache, CollectsDirectReferencesUnderReferringKeys)
{
    testing::TestContext test;
    auto roots = managed_cache_roots(test.context());
    ASSERT_TRUE(roots);
    auto const uploads = test.data_dir() / "uploads";
    for (auto name : { "image.png", "input.png", "upper.png", "array.png", "nul.png" })
        write_file(uploads / name);
    write_file(test.data_dir() / "outside.png");
    std::filesystem::create_directories(uploads / "folder");

    // Three of these are to be found: a string counts when its key refers to a file, whatever the
    // key's case or depth, and it names a cached file. The string inside the `inputImages` array
    // and the one under `thumbnail` name a real cached file and are still passed over.
    nlohmann::json snapshot = {
        { "imageUrl", asset_url(uploads / "image.png") },
        { "inputFiles", { { { "url", "file://" + (uploads / "input.png").string() } } } },
        { "nested", { { "IMAGE_PATH", (uploads / "upper.png").string() } } },
        { "inputImages", { (uploads / "array.png").string() } },
        { "thumbnail", (uploads / "array.png").string() },
        { "coverUrl", (test.data_dir() / "outside.png").string() },
        { "folderPath", (uploads / "folder").string() },
        { "remoteUrl", "https://example.test/image.png" },
        // The system reads a path up to a NUL: these name no cached file.
        { "nulPath", (uploads / "nul.png").string() + std::string("\0.txt", 5) },
        { "nulUrl", "file://" + (uploads / "nul.png").string() + "%00.txt" },
    };
    PathSet set;
    collect_local_asset_paths_from_value(snapshot, *roots, set);
    std::vector<std::string> found;
    for (auto const& path : set.paths())
        found.push_back(PathSet::key(path));
    // Sorted so that the comparison doesn't depend on the order in which the set hands out its
    // paths.
    std::ranges::sort(found);
    EXPECT_EQ(found, (std::vector<std::string> { PathSet::key(uploads / "image.png"), PathSet::key(uploads / "input.png"),
                         PathSet::key(uploads / "upper.png") }));
}

TEST(MediaCache, CleanupRemovesOnlyFilesNoKeptSnapshotReaches)
{
    testing::TestContext test;
    auto const uploads = test.data_dir() / "uploads";
    auto const videos = test.data_dir() / "video-tools";
    for (auto path : { uploads / "sole.png", uploads / "asset.png", uploads / "file.png", uploads / "plain.png",
             uploads / "array.png", videos / "sole.mp4" })
        write_file(path);
    // Seven references, of which gone.png was never written. Four of the others are held by a kept
    // record below, which leaves sole.png and sole.mp4 to remove.
    nlohmann::json deleted = {
        { "a", { { "url", asset_url(uploads / "sole.png") } } },
        { "b", { { "url", asset_url(uploads / "asset.png") } } },
        { "c", { { "url", (uploads / "file.png").string() } } },
        { "d", { { "url", (uploads / "plain.png").string() } } },
        { "e", { { "videoPath", "file://" + (videos / "sole.mp4").string() } } },
        { "f", { { "imagePath", (uploads / "array.png").string() } } },
        { "g", { { "imagePath", (uploads / "gone.png").string() } } },
    };
    // The first text keeps asset.png and the third keeps array.png. The second names sole.png but
    // is not JSON, so it keeps nothing.
    std::vector<std::string> const texts = {
        dump_json({ { "imageUrl", (uploads / "asset.png").string() } }),
        "not json " + (uploads / "sole.png").string(),
        // A kept record that reaches a file only through an array still keeps it.
        dump_json({ { "inputImages", { asset_url(uploads / "array.png") } } }),
    };
    KeptSnapshots kept;
    // The lambda ignores which names it is asked about and returns the three texts. It captures
    // `texts` by reference, so `texts` has to outlive the decision.
    kept.texts_naming = [&](std::span<std::string const>) {
        return Result<std::optional<std::vector<std::string>>>(texts);
    };
    // These keep file.png and plain.png. The null entry shows that a record without a snapshot is
    // accepted.
    kept.values = {
        { { "x", { { "path", "file://" + (uploads / "file.png").string() } } } },
        { { "coverUrl", asset_url(uploads / "plain.png") } },
        nullptr,
    };
    auto decision = decide_asset_cleanup(test.context(), deleted, kept);
    ASSERT_TRUE(decision) << decision.error().text();
    // Deciding and removing are separate steps, and the count covers files really removed:
    // gone.png doesn't raise it to 3.
    EXPECT_EQ(remove_cached_files(decision->unreferenced), 2u);
    EXPECT_FALSE(std::filesystem::exists(uploads / "sole.png"));
    EXPECT_FALSE(std::filesystem::exists(videos / "sole.mp4"));
    for (auto name : { "asset.png", "file.png", "plain.png", "array.png" })
        EXPECT_TRUE(std::filesystem::exists(uploads / name)) << name;
}

TEST(MediaCache, CleanupWithoutDeletedSnapshotTouchesNothing)
{
    testing::TestContext test;
    auto decision = decide_asset_cleanup(test.context(), std::nullopt, {});
    ASSERT_TRUE(decision);
    EXPECT_TRUE(decision->unreferenced.empty());
    // With nothing deleted, not even the data directory may be created.
    EXPECT_FALSE(std::filesystem::exists(test.data_dir()));
}

}
