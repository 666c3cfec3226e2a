#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/text.hpp"

namespace tess {

TEST(Text, TrimsUnicodeWhiteSpaceOnly)
{
    struct Case {
        std::string_view name, input, want;
    };
    Case const cases[] = {
        { "ascii blanks", " \t a b \r\n", "a b" },
        { "ideographic and no-break space", "\u3000\u00a0x\u2003", "x" },
        { "zero-width space is not white space", "\u200bx\u200b", "\u200bx\u200b" },
        { "byte order mark is not white space", "\ufeffx", "\ufeffx" },
        { "only blanks", " \u3000 ", "" },
        { "invalid byte stops trimming", "\xff  ", "\xff" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trim_white_space(c.input), c.want);
    }
}

TEST(Text, ReplacesInvalidUtf8)
{
    EXPECT_EQ(to_valid_utf8("a\xffz"), "a\uFFFDz");
    EXPECT_EQ(to_valid_utf8("\xe4\xb8"), "\uFFFD"); // a cut three-byte sequence
    EXPECT_EQ(to_valid_utf8("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD"); // a surrogate is never valid
    EXPECT_EQ(to_valid_utf8("中文"), "中文");
    EXPECT_FALSE(is_valid_utf8("\xc0\x80"));
}

// The validator checks byte ranges only; it must agree with decoding (which
// replaces every ill-formed sequence) on every lead and second byte, with
// the boundary values of the later bytes, cut at every length, after ASCII
// runs that put the sequence inside and across the eight-byte steps. Each
// cut is checked once, as the sequences it begins share it: a sanitizer
// build takes seconds, not minutes.
TEST(Text, ValidatesUtf8AsDecodingDoes)
{
    std::string const later { '\x00', '\x7f', '\x80', '\x8f', '\x90', '\x9f', '\xa0', '\xbf', '\xc0', '\xff' };
    std::size_t disagreements = 0;
    auto check = [&](std::string const& sequence) {
        for (std::size_t ascii : { 0, 7, 13 }) {
            auto const text = std::string(ascii, 'a') + sequence;
            if (is_valid_utf8(text) != (to_valid_utf8(text) == text) && ++disagreements < 5)
                ADD_FAILURE() << "disagree on " << ::testing::PrintToString(text);
        }
    };
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        check(std::string { char(lead) });
        for (int second = 0; second <= 0xFF; ++second) {
            std::string const start { char(lead), char(second) };
            check(start);
            if (lead < 0xE0)
                continue;
            for (char third : later) {
                check(start + third);
                if (lead < 0xF0)
                    continue;
                for (char fourth : later)
                    check(start + third + fourth);
            }
        }
    }
    EXPECT_EQ(disagreements, 0u);
}

TEST(Text, CutsByCodePoints)
{
    EXPECT_EQ(code_point_count("a中😀"), 3u);
    EXPECT_EQ(take_code_points("a中😀b", 3), "a中😀");
    EXPECT_EQ(take_code_points("ab", 5), "ab");
}

TEST(Text, ReplacesEveryOccurrenceInOnePass)
{
    // Regression: a replacement holding the text it replaces was found again
    // for ever (a URL without "?" redacts to itself).
    struct Case {
        std::string_view name, text, from, to, want;
    };
    Case const cases[] = {
        { "every occurrence", "k-k-k", "k", "[x]", "[x]-[x]-[x]" },
        { "replacement holds the text", "see http://h/p and http://h/p", "http://h/p", "http://h/p",
            "see http://h/p and http://h/p" },
        { "replacement grows around the text", "aa", "a", "<a>", "<a><a>" },
        { "empty text to find", "abc", "", "x", "abc" },
        { "not present", "abc", "z", "x", "abc" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replace_every(c.text, c.from, c.to), c.want);
    }
}

TEST(Text, JsonDumpReplacesInvalidUtf8AndKeepsChinese)
{
    nlohmann::json value = { { "b", "中\x01" }, { "a", std::string("\xff") } };
    EXPECT_EQ(dump_json(value), "{\"a\":\"\uFFFD\",\"b\":\"中\\u0001\"}");
}

}

namespace tess {

TEST(Text, WritesJsonTextValuesAsTheyStand)
{
    nlohmann::json value = {
        { "b", json_text_value(R"({"z":1,"a":[true]})") },
        { "a", { json_text_value("null"), 1, "\xff" } },
        { "c", { { "plain", { 1, 2 } } } },
    };
    EXPECT_EQ(dump_json(value), "{\"a\":[null,1,\"\uFFFD\"],\"b\":{\"z\":1,\"a\":[true]},\"c\":{\"plain\":[1,2]}}");
    EXPECT_EQ(dump_json(json_text_value("[1]")), "[1]");
    EXPECT_TRUE(is_json_text_value(json_text_value("1")));
    // An ordinary binary value keeps nlohmann's own form.
    EXPECT_FALSE(is_json_text_value(nlohmann::json::binary({ 1 })));
    EXPECT_EQ(dump_json(nlohmann::json::binary({ 1 })), R"({"bytes":[1],"subtype":null})");
}

}
