#include <gtest/gtest.h>

#include "base/log_redaction.hpp"

namespace tess {

TEST(LogRedaction, SignedQueriesAndTheCredentialLeaveEveryText)
{
    struct Case {
        std::string name, text, want;
    };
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

}
