#include <gtest/gtest.h>

#include "shell/page_origin.hpp"

namespace tess {

// The bridge answers, and the window stays on, documents of the page's
// origin only; a host or port that merely begins like it is another origin.
TEST(PageOrigin, TakesOnlyDocumentsOfTheOriginItself)
{
    struct Case {
        std::string_view uri;
        std::string_view origin;
        bool inside;
    };
    constexpr std::string_view app = "tessellarium://localhost";
    constexpr std::string_view dev = "http://127.0.0.1:5173";
    Case const cases[] = {
        { "tessellarium://localhost/index.html", app, true },
        { "tessellarium://localhost/", app, true },
        { "tessellarium://localhost", app, true },
        { "tessellarium://localhost?lng=en", app, true },
        { "tessellarium://localhost#top", app, true },
        { "tessellarium://localhost.evil.example/", app, false },
        { "tessellarium://localhostx/", app, false },
        { "tessellarium://localhost@evil.example/", app, false },
        { "tessellarium://other/index.html", app, false },
        { "http://127.0.0.1:5173/", app, false },
        { "http://127.0.0.1:5173/", dev, true },
        { "http://127.0.0.1:5173/src/main.tsx", dev, true },
        { "http://127.0.0.1:51730/", dev, false },
        { "http://127.0.0.1:5173.evil.example/", dev, false },
        { "http://127.0.0.1:5173@evil.example/", dev, false },
        { "https://127.0.0.1:5173/", dev, false },
        { "http://localhost:5173/", dev, false },
        { "http://127.0.0.1/", dev, false },
        { "tessellarium://localhost/index.html", dev, false },
        { "", app, false },
        { "tessellarium://localhost/", "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.uri) + " in " + std::string(c.origin));
        EXPECT_EQ(is_in_origin(c.uri, c.origin), c.inside);
    }
}

}
