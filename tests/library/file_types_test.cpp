/*
 * Checks how a file name is turned into a stored extension and a MIME type. Both functions get the
 * same names, so the table shows where they differ: mkv and heic keep their extension but have no
 * MIME type of their own.
 */
#include <gtest/gtest.h>

#include "library/file_types.hpp"

namespace tess {

TEST(FileTypes, StoredExtensionAndMimeType)
{
    struct Case {
        std::string_view name, extension, mime;
    };
    // The last path component decides, and a trailing slash is ignored: "/dir.mp4/" gives mp4,
    // while "dir.png/file" has no extension. An unlisted ending such as gz falls back to bin.
    Case const cases[] = {
        { "Photo.JPG", "jpg", "image/jpeg" },
        { "clip.MKV", "mkv", "application/octet-stream" },
        { "movie.M4V", "m4v", "video/mp4" },
        { "shot.Heic", "heic", "application/octet-stream" },
        { "archive.tar.gz", "bin", "application/octet-stream" },
        { "notes.txt", "bin", "application/octet-stream" },
        { "noext", "bin", "application/octet-stream" },
        { ".png", "bin", "application/octet-stream" },
        { "name.", "bin", "application/octet-stream" },
        { "..", "bin", "application/octet-stream" },
        { "../../x.png", "png", "image/png" },
        { "/dir.mp4/", "mp4", "video/mp4" },
        { "dir.png/file", "bin", "application/octet-stream" },
        // KELVIN SIGN lower-cases to "k" under full Unicode rules.
        { "film.M\u212AV", "mkv", "application/octet-stream" },
        { "song.Mp3", "mp3", "audio/mpeg" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safe_extension(c.name), c.extension);
        EXPECT_EQ(mime_type_for_path(c.name), c.mime);
    }
}

}
