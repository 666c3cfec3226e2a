/*
 * Holds ensure_http_url to two promises: which texts it takes as http or https links, and what
 * text it gives back for those it takes. The table test looks at acceptance and the error text
 * alone, so a wrongly rewritten link would still pass it. The second test catches that by
 * comparing the returned text exactly.
 */
#include <gtest/gtest.h>

#include "base/url_check.hpp"

namespace tess {

// Expectations checked against the WHATWG parser of Node's `new URL()`.
TEST(UrlCheck, AcceptsWhatABrowserParsesAsHttpWithAHost)
{
    struct Case {
        std::string_view input;
        bool accepted;
    };
    Case const cases[] = {
        { "HTTPS://EXAMPLE.COM/a b", true },
        { "https:example.com", true },
        { "http://a.b:0080/", true },
        { "http://1.2.3.4/", true },
        { "http://0x7f.1/", true },
        { "http://1.2.3/", true },
        { "http://[::1]:8080/", true },
        { "http://user:pw@host/", true },
        { "http://a.b\\path", true },
        { "https:\\\\a.b", true },
        { "\thttps://a.b\n", true },
        { "ht\ttps://a.b", true },
        { "http://例子.测试/", true },
        { "http://%41.com/", true },
        { "ftp://a.com", false },
        { "file:///etc/hostname", false },
        { "javascript:alert(1)", false },
        { "https:", false },
        { "https://", false },
        { "example.com", false },
        { "", false },
        { "\u3000https://a.b", false },
        { "http://:80/", false },
        { "http://a.b:99999/", false },
        { "http://a.b:80:90/", false },
        { "http://1.2.3.256/", false },
        { "http://999999999999/", false },
        { "http://a.1/", false },
        { "http://a b/", false },
        { "http://a%20b/", false },
        { "http://a<b/", false },
        { "http://[::1/", false },
        { "http://[::]/", true },
        { "http://[1:2:3:4:5:6:7::]/", true },
        { "http://[::1:2:3:4:5:6:7]/", true },
        { "http://[::ffff:1.2.3.4]/", true },
        { "http://[1:2:3:4:5:6:1.2.3.4]/", true },
        { "http://[:::]/", false },
        { "http://[1::2::3]/", false },
        { "http://[1:2]/", false },
        { "http://[1:2:3:4:5:6:7:8:9]/", false },
        { "http://[1:2:3:4:5:6::7:8]/", false },
        { "http://[12345::]/", false },
        { "http://[::1.2.3]/", false },
        { "http://[::1.2.3.4.5]/", false },
        { "http://[::1.02.3.4]/", false },
        { "http://[1:]/", false },
        // Hosts go through the IDNA mapping first, as in a browser.
        { "http://\u2615.com/", true },
        { "http://\uFF21\uFF22\uFF23.com/", true },
        { "http://1.2.3.\uFF14/", true },
        { "http://a\u200Bb/", true },
        { "http://-a-.com/", true },
        { "http://1.2.3.\uFF12\uFF15\uFF16/", false },
        { "http://a\uFF0Fb/", false },
        { "http://a\u3000b/", false },
        { "http://a\u00A0b/", false },
        { "http://\u00AD/", false },
        { "http://%ef%bc%8f/", false },
        { "http://a\u200Cb.com/", false },
        { "http://xn--/", false },
        { "http://xn--a.com/", false },
        { "http://user@/", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        auto result = ensure_http_url(c.input);
        EXPECT_EQ(result.has_value(), c.accepted);
        // An error may be read only from a refusal, and the check above does not stop the loop, so
        // a wrongly accepted input gets here too.
        if (!result) {
            EXPECT_EQ(result.error().text(), "invalid_url");
        }
    }
}

TEST(UrlCheck, AnswersTheCallersTextTrimmedNotNormalised)
{
    EXPECT_EQ(ensure_http_url("  https://a.b/x  ").value(), "https://a.b/x");
    // Capitals and the inner space survive, so two accepted texts can differ and still name the
    // same host.
    EXPECT_EQ(ensure_http_url("HTTPS://EXAMPLE.COM/a b").value(), "HTTPS://EXAMPLE.COM/a b");
}

}
