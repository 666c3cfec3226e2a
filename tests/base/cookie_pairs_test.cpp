/*
 * Checks that cookie text in the forms of a request header, a Netscape file or exported JSON
 * yields one flat list of name and value pairs, and that the Netscape form is told apart from the
 * header form.
 */
#include <gtest/gtest.h>

#include "base/cookie_pairs.hpp"

namespace tess {

namespace {

// Brackets keep blanks and empty values visible: no pairs give an empty text, while one pair
// without a value gives "[a=]".
std::string show(std::vector<CookiePair> const& pairs)
{
    std::string text;
    for (auto const& pair : pairs)
        text += "[" + pair.name + "=" + pair.value + "]";
    return text;
}

}

TEST(CookiePairs, ReadsEveryFormABrowserGives)
{
    struct Case {
        std::string_view name, input, want;
    };
    // The forms differ in detail. A header trims blanks, splits at the first "=" only ("b=x=y" has
    // the value "x=y") and drops pieces lacking a "=" or a name. A JSON list keeps the blanks
    // inside a value and reads the number in "val" as empty, whereas a plain JSON map turns 2 into
    // "2" and leaves out null and objects.
    Case const cases[] = {
        { "empty", "  \n ", "" },
        { "header", "Cookie: a=1; b = 2 ;c", "[a=1][b=2]" },
        { "repeated header prefix and line breaks", "Cookie:Cookie: a=1\r\nb=x=y", "[a=1][b=x=y]" },
        { "header piece without a name", "=1; a=", "[a=]" },
        { "netscape file", "# Netscape HTTP Cookie File\n.example.com\tTRUE\t/\tFALSE\t0\tsid\t v1 \n",
            "[sid=v1]" },
        // An HTTP-only login cookie must not be dropped as a comment.
        { "netscape http-only line", "#HttpOnly_.example.com\tTRUE\t/\tTRUE\t0\tsession\tsecret", "[session=secret]" },
        { "netscape short lines skipped", "a\tb\tc\td\te\tf\tg\nshort\tline", "[f=g]" },
        { "json export array", R"([{"name":" a ","value":" 1 "},{"name":"b","val":2},{"name":""}])", "[a= 1 ][b=]" },
        { "json object with cookies", R"({"cookies":[{"name":"a","value":"1"}]})", "[a=1]" },
        { "json object with data", R"({"data":[{"name":"a","val":"2"}]})", "[a=2]" },
        { "json single cookie object", R"({"name":"a","value":"1","domain":"x"})", "[a=1]" },
        { "json map in key order", R"({"z":"1","a":2,"m":true,"n":null,"o":{}})", "[a=2][m=true][z=1]" },
        { "json array without cookies falls back to header form", "[1,2]", "" },
        { "json cookies list without names falls back to header", R"({"cookies":[{"x":1}]})", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(cookie_pairs(c.input)), c.want);
    }
}

// A "#" line counts only with the "#HttpOnly_" prefix, so the same seven tab-separated fields
// behind "# " stay a comment.
TEST(CookiePairs, RecognisesNetscapeFiles)
{
    EXPECT_TRUE(looks_like_netscape_cookie_file("# c\n.a.com\tTRUE\t/\tFALSE\t0\tn\tv"));
    EXPECT_TRUE(looks_like_netscape_cookie_file("#HttpOnly_.a.com\tTRUE\t/\tFALSE\t0\tn\tv"));
    EXPECT_FALSE(looks_like_netscape_cookie_file("# .a.com\tTRUE\t/\tFALSE\t0\tn\tv"));
    EXPECT_FALSE(looks_like_netscape_cookie_file("a=1; b=2"));
}

}
