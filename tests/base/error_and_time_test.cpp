/*
 * Checks the fixed text forms of tool errors and of times. An error must read the same as text and
 * as a JSON string. Times are built from nanosecond counts and read back as millisecond ids and as
 * RFC 3339 stamps in UTC.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"

namespace tess {

TEST(DesktopToolError, TextAndJsonForms)
{
    struct Case {
        DesktopToolError error;
        std::string_view text;
    };
    // A kind without a detail has no colon, while config_error keeps its colon even when the
    // detail is empty. Details are passed on unescaped, with line breaks and quotes as they are.
    Case const cases[] = {
        { DesktopToolError::invalid_url(), "invalid_url" },
        { DesktopToolError::bundled_tool_missing("yt-dlp"), "bundled_tool_missing:yt-dlp" },
        { DesktopToolError::tool_failed(R"({"error":{"message":"x"}})"), R"(tool_failed:{"error":{"message":"x"}})" },
        { DesktopToolError::tool_timeout(), "tool_timeout" },
        { DesktopToolError::io_error("line\nfeed \"quoted\" 中文"), "io_error:line\nfeed \"quoted\" 中文" },
        { DesktopToolError::config_error(""), "config_error:" },
        { DesktopToolError::network_error("refused"), "network_error:refused" },
        { DesktopToolError::io_error_from_errno(17), "io_error:File exists (os error 17)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.text(), c.text);
        EXPECT_EQ(nlohmann::json(c.error), nlohmann::json(std::string(c.text)));
    }
    // A detail with invalid UTF-8 still serialises.
    EXPECT_EQ(dump_json(nlohmann::json(DesktopToolError::tool_failed("\xff"))), "\"tool_failed:\uFFFD\"");
}

TEST(TimeText, IdsAndRfc3339Stamps)
{
    using namespace std::chrono;
    // chrono does not convert implicitly to a coarser tick, so the cast lets this compile whatever
    // tick system_clock has.
    auto at = [](long long nanoseconds) { return system_clock::time_point(duration_cast<system_clock::duration>(std::chrono::nanoseconds(nanoseconds))); };
    long long const second = 1'767'225'600LL * 1'000'000'000LL; // 2026-01-01T00:00:00Z

    // Ids are cut to whole milliseconds, not rounded: 123'999'999 ns gives 123, not 124. A time
    // before 1970 gives "0".
    EXPECT_EQ(now_id(at(second + 123'999'999)), "1767225600123");
    EXPECT_EQ(now_id(at(-5'000'000'000LL)), "0");

    struct Case {
        long long offset;
        std::string_view want;
    };
    // The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: 500'000'000 ns gives
    // ".500" and 1 ns needs all nine. The last offset lands one nanosecond before 1970, where the
    // seconds must round down to 23:59:59 rather than towards zero.
    Case const cases[] = {
        { 0, "2026-01-01T00:00:00+00:00" },
        { 500'000'000, "2026-01-01T00:00:00.500+00:00" },
        { 123'456'000, "2026-01-01T00:00:00.123456+00:00" },
        { 1, "2026-01-01T00:00:00.000000001+00:00" },
        { 61'000'000'000LL, "2026-01-01T00:01:01+00:00" },
        { -second - 1, "1969-12-31T23:59:59.999999999+00:00" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(rfc3339_utc(at(second + c.offset)), c.want);
    }
}

}
