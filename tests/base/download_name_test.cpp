/*
 * Checks that a file name's extension is swapped for the one its image type calls for, and kept
 * when it already fits or the type is no image type.
 */
#include <gtest/gtest.h>

#include "base/download_name.hpp"

namespace tess {

TEST(DownloadName, TakesTheExtensionOfTheImagesRealType)
{
    struct Case {
        std::string_view name, mime_type, want;
    };
    // Only the last extension goes, so "v1.2" survives; the type's letter case and its parameters
    // after ";" do not matter.
    Case const cases[] = {
        { "视频分镜_1.jpg", "image/png", "视频分镜_1.png" },
        { "封面图.jpg", "image/webp", "封面图.webp" },
        { "poster.png", "image/jpeg", "poster.jpg" },
        { "frame", "image/gif", "frame.gif" },
        { "v1.2 draft.jpg", "Image/PNG; charset=binary", "v1.2 draft.png" },
        { "photo.JPEG", "image/jpeg", "photo.JPEG" },
        { "photo.jpeg", "image/jpeg", "photo.jpeg" },
        { "clip.mp4", "video/mp4", "clip.mp4" },
        { "notes.jpg", "application/octet-stream", "notes.jpg" },
        { "notes.jpg", "", "notes.jpg" },
        { "", "image/png", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(name_for_type(c.name, c.mime_type), c.want);
    }
}

}
