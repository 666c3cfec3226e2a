/*
 * Checks the rules a signed release comment must meet before a package is accepted: three words
 * that name this program, the offered version and the expected platform, with a version newer than
 * the installed one. Each case passes all four inputs to check_release_comment and compares the
 * complete result, so a wrong message fails like a wrong verdict.
 */
#include <gtest/gtest.h>

#include "shell/updater_release_comment.hpp"

namespace tess {

TEST(UpdaterReleaseComment, TheSignedCommentMustNameTheOfferedReleaseNewerThanTheInstalledOne)
{
    struct Case {
        std::string_view name, comment, offered, installed;
        // A default-made value holds success, so {} in the table means the comment is accepted.
        std::expected<void, std::string> want;
    };
    // The replayed 0.1.0 is also older than the installed 0.1.1, yet the error names the mismatch
    // with the offered 9.9.9: that comparison comes first. A version that cannot be parsed, such
    // as x, is reported as not newer.
    Case const cases[] = {
        { "the release offered", "tessellarium 0.1.2 linux-x86_64", "0.1.2", "0.1.1", {} },
        { "a replayed older release", "tessellarium 0.1.0 linux-x86_64", "9.9.9", "0.1.1",
            std::unexpected("the update package is signed as version 0.1.0, but the feed offers 9.9.9") },
        { "the installed release again", "tessellarium 0.1.1 linux-x86_64", "0.1.1", "0.1.1",
            std::unexpected("the update package's version 0.1.1 is not newer than the installed 0.1.1") },
        { "a downgrade", "tessellarium 0.1.0 linux-x86_64", "0.1.0", "0.1.1",
            std::unexpected("the update package's version 0.1.0 is not newer than the installed 0.1.1") },
        { "not a version", "tessellarium x linux-x86_64", "x", "0.1.1",
            std::unexpected("the update package's version x is not newer than the installed 0.1.1") },
        { "another product", "othertool 0.1.2 linux-x86_64", "0.1.2", "0.1.1",
            std::unexpected("the update signature's trusted comment \"othertool 0.1.2 linux-x86_64\" does not name a "
                            "release of this program") },
        { "a fourth word", "tessellarium 0.1.2 linux-x86_64 extra", "0.1.2", "0.1.1",
            std::unexpected("the update signature's trusted comment \"tessellarium 0.1.2 linux-x86_64 extra\" does not "
                            "name a release of this program") },
        { "another platform", "tessellarium 0.1.2 darwin-aarch64", "0.1.2", "0.1.1",
            std::unexpected("the update package is signed for the platform darwin-aarch64, not linux-x86_64") },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_release_comment(c.comment, c.offered, c.installed, "linux-x86_64"), c.want);
    }
}

}
