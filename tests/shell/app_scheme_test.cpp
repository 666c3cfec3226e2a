#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "shell/app_config.hpp"
#include "shell/embedded_files.hpp"

namespace tess {

namespace {

std::string compress(std::string_view text)
{
    std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<std::uint8_t const*>(text.data()), &size, reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

struct Table {
    std::vector<std::string> blobs;
    std::vector<EmbeddedFile> files;

    Table(std::initializer_list<std::pair<std::string_view, std::string_view>> entries, std::string_view corrupt_path = {})
    {
        blobs.reserve(entries.size());
        for (auto const& [path, text] : entries) {
            blobs.push_back(path == corrupt_path ? std::string("not brotli") : compress(text));
            files.push_back({ path, blobs.back() });
        }
    }
};

}

TEST(AppScheme, LooksUpTheKeyThenHtmlThenIndexThenTheDocument)
{
    Table const table({ { "/index.html", "<doc>" }, { "/assets/app.js", "js" }, { "/about.html", "about" },
        { "/guide/index.html", "guide" }, { "/logo.png", "\x89PNG\r\n\x1a\n" }, { "/bad.js", "x" } },
        "/bad.js");
    struct Case {
        std::string_view name, path, key;
    };
    Case const cases[] = {
        { "empty path", "", "/index.html" },
        { "root", "/", "/index.html" },
        { "a file", "/assets/app.js", "/assets/app.js" },
        { "percent-encoded name", "/assets/%61pp.js", "/assets/app.js" },
        { "key with .html", "/about", "/about.html" },
        { "key with /index.html", "/guide", "/guide/index.html" },
        { "unknown file falls back to the document", "/missing.js", "/index.html" },
        { "corrupt entry counts as missing", "/bad.js", "/index.html" },
        { "malformed escape", "/%zz", "/index.html" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = find_app_file(table.files, c.path);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->key, c.key);
    }
    EXPECT_EQ(find_app_file(table.files, "/guide")->bytes, "guide");
}

TEST(AppScheme, AnswersTypesAndThePolicyOnDocuments)
{
    Table const table({ { "/index.html", "<doc>" }, { "/a.js", "js" }, { "/a.css", "css" }, { "/i.svg", "<svg/>" },
        { "/noext", "\x89PNG\r\n\x1a\nxx" } });
    struct Case {
        std::string_view path, type;
        bool policy;
    };
    Case const cases[] = {
        { "/", "text/html", true },
        { "/a.js", "text/javascript", false },
        { "/a.css", "text/css", false },
        { "/i.svg", "image/svg+xml", false },
        { "/noext", "image/png", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto response = serve_app_file(table.files, c.path);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.header("Content-Type"), c.type);
        EXPECT_EQ(response.header("Content-Security-Policy").has_value(), c.policy);
    }
    EXPECT_EQ(serve_app_file(table.files, "/").body, "<doc>");
}

TEST(AppScheme, AnswersNotFoundWithoutADocument)
{
    Table const table({ { "/a.js", "js" } });
    EXPECT_EQ(serve_app_file(table.files, "/missing").status, 404);
}

TEST(AppScheme, EmbedsTheDocumentThePageNeeds)
{
    // Regression: the document kept the page template's title and icon.
    auto document = find_app_file(embedded_page_files(), "/");
    ASSERT_TRUE(document);
    auto const& html = document->bytes;
    for (std::string_view want : { "<html lang=\"en\">", "<meta charset=\"UTF-8\" />",
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\" />",
             "<title>织格-Tessellarium</title>", "href=\"/logo.png\"", "<div id=\"root\"></div>" }) {
        SCOPED_TRACE(want);
        EXPECT_NE(html.find(want), std::string::npos) << html;
    }
    EXPECT_TRUE(find_app_file(embedded_page_files(), "/logo.png"));
}

}
