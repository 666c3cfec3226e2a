/*
 * Checks the two steps behind an update offer: ordering version texts, and picking one platform's
 * package out of a manifest. The version tests parse both texts and compare the results. The
 * manifest tests pass JSON text and the running version 0.1.1 to read_update_manifest and expect
 * one of three outcomes: a release, an empty inner value for no update, or an error text. The
 * expected package is the one for linux-x86_64, so these tests assume a build for that platform.
 */
#include <gtest/gtest.h>

#include "shell/updater_manifest.hpp"
#include "shell/updater_version.hpp"

namespace tess {

TEST(UpdaterVersion, ComparesAsSemanticVersions)
{
    struct Case {
        std::string_view candidate, running;
        bool newer;
    };
    // Numeric parts compare as numbers, so 0.10.0 is newer than 0.9.9 and rc.10 newer than rc.9,
    // though text order says the reverse. A pre-release sorts below its release, a word above a
    // number in the same place (alpha.beta over alpha.1), and text after the plus counts for
    // nothing.
    Case const cases[] = {
        { "0.1.2", "0.1.1", true },
        { "0.1.1", "0.1.1", false },
        { "0.1.0", "0.1.1", false },
        { "0.10.0", "0.9.9", true },
        { "1.0.0", "1.0.0-rc.1", true },
        { "1.0.0-rc.1", "1.0.0", false },
        { "1.0.0-rc.10", "1.0.0-rc.9", true },
        { "1.0.0-rc.1", "1.0.0-beta", true },
        { "1.0.0-alpha.beta", "1.0.0-alpha.1", true },
        { "1.0.0-alpha.1", "1.0.0-alpha", true },
        { "1.0.0+build.9", "1.0.0+build.1", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.candidate) + " vs " + std::string(c.running));
        auto candidate = parse_semantic_version(c.candidate);
        auto running = parse_semantic_version(c.running);
        ASSERT_TRUE(candidate && running);
        EXPECT_EQ(is_newer(*candidate, *running), c.newer);
    }
}

TEST(UpdaterVersion, RefusesWhatIsNotASemanticVersion)
{
    // Numbers with a leading zero, empty identifiers as in a..b, a major number too large for a
    // 64-bit integer and surrounding spaces are refused rather than repaired.
    for (std::string_view text : { "", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-a..b", "1.2.3+", "1.2.x",
             "1.2.3-01", "99999999999999999999.0.0", " 1.2.3", "1.2.3 " }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_semantic_version(text));
    }
}

TEST(UpdaterManifest, TakesThisPlatformsPackageOfANewerRelease)
{
    auto found = read_update_manifest(R"({"version":"0.1.2","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z",
        "platforms":{"darwin-aarch64":{"url":"https://r.example/mac.tar.gz","signature":"m"},
                     "linux-x86_64":{"url":"https://r.example/linux.tar.gz","signature":"s"}}})",
        "0.1.1");
    // The outer value says the manifest was readable, the inner one that it offers an update; both
    // must hold before the double dereference.
    ASSERT_TRUE(found && *found);
    auto const& release = **found;
    EXPECT_EQ(release.version, "0.1.2");
    EXPECT_EQ(release.url, "https://r.example/linux.tar.gz");
    EXPECT_EQ(release.signature, "s");
    EXPECT_EQ(release.body, "Fixes");
    EXPECT_EQ(release.date, "2026-12-01T00:00:00Z");
    // The raw JSON keeps the whole manifest, including the entry for the platform that was not
    // chosen.
    EXPECT_EQ(release.raw_json["platforms"].size(), 2u);
}

TEST(UpdaterManifest, AnswersNothingOrRefuses)
{
    struct Case {
        std::string_view name, body, error; // an empty error: no update
    };
    // The table holds string views, so this text needs an owner that outlives the loop.
    std::string const too_deep(600, '[');
    // The older version has no package at all and still counts as no update, so versions are
    // compared before a package is looked for.
    Case const cases[] = {
        { "same version", R"({"version":"0.1.1","platforms":{}})", "" },
        { "older version", R"({"version":"0.1.0"})", "" },
        { "top-level package", R"({"version":"0.2.0","url":"https://r.example/p","signature":"s"})", "-" },
        { "no entry for this platform", R"({"version":"0.1.2","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})",
            "the platform linux-x86_64 was not found in the update manifest" },
        { "entry without signature", R"({"version":"0.1.2","platforms":{"linux-x86_64":{"url":"u"}}})",
            "the update manifest has no package for the platform linux-x86_64" },
        { "not JSON", "<html>", "the update feed's answer is not an update manifest" },
        { "not an object", "[1]", "the update feed's answer is not an update manifest" },
        { "too deep", too_deep, "the update feed's answer is not an update manifest" },
        { "version not semantic", R"({"version":"v0.1.2"})", "the update manifest's \"version\" is not a semantic version" },
        { "version a number", R"({"version":2})", "the update manifest's \"version\" is not a semantic version" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = read_update_manifest(c.body, "0.1.1");
        if (c.error.empty()) {
            ASSERT_TRUE(found);
            EXPECT_FALSE(*found);
        } else if (c.error == "-") {
            // A dash marks the case that does offer an update, with its url and signature at the
            // top level instead of under "platforms".
            ASSERT_TRUE(found && *found);
            EXPECT_EQ((*found)->url, "https://r.example/p");
        } else {
            EXPECT_EQ(found, std::unexpected(std::string(c.error)));
        }
    }
}

}
