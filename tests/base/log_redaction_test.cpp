/*
 * Checks that redact_secrets removes URL queries, fragments and the given credential from log
 * text, and leaves the rest as written. The cases cover prose, whole JSON, JSON cut short and JSON
 * nested in JSON strings.
 */
#include <gtest/gtest.h>

#include "base/log_redaction.hpp"

namespace tess {

TEST(LogRedaction, SignedQueriesAndTheCredentialLeaveEveryText)
{
    struct Case {
        std::string name, text, want;
    };
    // JSON that needs a change is written anew, which drops blanks and sorts keys, so "headers"
    // comes before "u"; JSON without a secret comes back exactly as it was. A fragment also turns
    // into "?<redacted>", and that mark is stable when redacted again.
    Case const cases[] = {
        { "signed URL in prose", "see https://s.example/o.png?X-Amz-Signature=abc&x=1 now",
            "see https://s.example/o.png?<redacted> now" },
        { "closing punctuation stays outside", "url (http://h/p?k=v): refused", "url (http://h/p?<redacted>): refused" },
        { "escaped slashes of JSON text", R"(x "https:\/\/s.example\/o?sig=abc" y)", R"(x "https:\/\/s.example\/o?<redacted>" y)" },
        { "redacted twice", "http://h/p?<redacted>", "http://h/p?<redacted>" },
        { "fragment", "http://h/p#token=abc", "http://h/p?<redacted>" },
        { "credential anywhere", "key AK-1 in http://h/AK-1/p", "key [redacted] in http://h/[redacted]/p" },
        { "JSON rewritten when changed", R"({"u": "http://h/p?s=1", "headers": {"x-amz-date": "d"}})",
            R"({"headers":{"x-amz-date":"***"},"u":"http://h/p?<redacted>"})" },
        { "JSON kept as written otherwise", R"({"b": 1, "a": "text"})", R"({"b": 1, "a": "text"})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redact_secrets(c.text, "AK-1"), c.want);
    }
}

TEST(LogRedaction, SignedUrlsInEveryJsonSpelling)
{
    // Regression: a signed URL whose slashes or marks JSON text escapes as "\u002f" kept its signature.
    struct Case {
        std::string name, text, want;
    };
    // A URL keeps its own spelling up to the "?" or "#"; from there on, however the mark is
    // escaped, plain "?<redacted>" takes its place. The URL ends before the backslash of an
    // escaped quote, so that the surrounding JSON string stays intact. The last row holds an
    // escape one digit short, which must pass through unchanged.
    Case const cases[] = {
        { "slashes as \\u002f", R"(cut {"u":"https:\u002f\u002fs.example\u002fo?X-Amz-Signature=abc)",
            R"(cut {"u":"https:\u002f\u002fs.example\u002fo?<redacted>)" },
        { "upper-case hex, mark escaped", R"(https:\u002F\u002Fs.example/o\u003fX-Amz-Signature\u003dabc\u0026x=1 end)",
            "https:\\u002F\\u002Fs.example/o?<redacted> end" },
        { "one slash of each spelling", R"(see https:\/\u002fs.example\/o#sig=abc)", R"(see https:\/\u002fs.example\/o?<redacted>)" },
        { "an escaped quote ends the URL", R"("https:\/\/h\/p?s=1\" tail sig=2)", R"("https:\/\/h\/p?<redacted>\" tail sig=2)" },
        { "a URL inside JSON text inside JSON", R"({"body":"{\"u\":\"https:\\/\\/h\\/p?s=abc\"}"})",
            R"({"body":"{\"u\":\"https:\\/\\/h\\/p?<redacted>\"}"})" },
        { "a colon without slashes", R"(time 10:\u002 ok)", R"(time 10:\u002 ok)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto redacted = redact_secrets(c.text, "AK-1");
        EXPECT_EQ(redacted, c.want);
        // A check apart from the wanted texts: in these rows "abc" stands only in signatures, so
        // finding it means one got through.
        EXPECT_EQ(redacted.find("abc"), std::string::npos);
    }
}

}
