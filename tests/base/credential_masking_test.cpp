/*
 * Checks that a credential becomes "[redacted]" in text, previews and JSON values, whichever JSON
 * escapes spell its characters. The texts are mostly raw literals, so their backslashes reach the
 * functions as written.
 */
#include <gtest/gtest.h>

#include "base/credential_masking.hpp"

namespace tess {

TEST(CredentialMasking, EverySpellingOfTheCredentialIsMasked)
{
    // Regression: only the credential as it stands was masked; JSON text that escapes it showed it.
    constexpr std::string_view key = "sk-LIVE/abc+123==";
    struct Case {
        std::string name, text, want;
    };
    Case const cases[] = {
        { "as it stands, twice", "a sk-LIVE/abc+123== b sk-LIVE/abc+123==", "a [redacted] b [redacted]" },
        { "slash escaped", R"({"error":"bad key sk-LIVE\/abc+123=="})", R"({"error":"bad key [redacted]"})" },
        { "every character escaped",
            R"(key=\u0073\u006b\u002d\u004c\u0049\u0056\u0045\u002f\u0061\u0062\u0063\u002b\u0031\u0032\u0033\u003d\u003d.)",
            "key=[redacted]." },
        { "upper-case hex and mixed", R"(sk-LIVE\u002Fabc\u002B123\u003D=)", "[redacted]" },
        { "an escaped backslash starts no escape", R"(\\u0073k-LIVE/abc+123==)", R"(\\u0073k-LIVE/abc+123==)" },
        { "a cut spelling stays", R"(sk-LIVE\/abc+12)", R"(sk-LIVE\/abc+12)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(without_credential(c.text, key), c.want);
    }
    // An empty credential occurs at every position of a text, so it has to mask nothing.
    EXPECT_EQ(without_credential("nothing", ""), "nothing");
}

TEST(CredentialMasking, KeysHoldingEscapesAndCharactersBeyondAscii)
{
    struct Case {
        std::string name, key, text, want;
    };
    Case const cases[] = {
        { "a backslash in the key, as it stands", R"(k\n1)", R"(x k\n1 y)", "x [redacted] y" },
        { "a backslash in the key, escaped", R"(k\n1)", R"(x k\\n1 y)", "x [redacted] y" },
        { "beyond ASCII escaped", "钥-1", R"(\u94a5-1)", "[redacted]" },
        { "a surrogate pair", "k😀", R"(k\ud83d\ude00!)", "[redacted]!" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(without_credential(c.text, c.key), c.want);
    }
}

TEST(CredentialMasking, PreviewHoldsNoPartOfAnEscapedCredential)
{
    // Regression: the head read before masking was too short for an escaped credential cut at the preview's end.
    std::string text = "ab" + std::string(R"(\u0073\u006b\u002d\u0031)") + " tail";
    // Masking comes before cutting: the 24 characters of four escapes become "[redacted]", and the
    // first five characters of "ab[redacted] tail" are "ab[re".
    EXPECT_EQ(masked_preview(text, "sk-1", 5), "ab[re");
    nlohmann::json value = { { R"(sk\/1)", { "x sk\\/1", 3 } } };
    // This overload changes the value in place, object keys included, and reaches strings nested
    // in arrays; the number 3 stays as it was.
    without_credential(value, "sk/1");
    EXPECT_EQ(value, (nlohmann::json { { "[redacted]", { "x [redacted]", 3 } } }));
}

}
