/*
 * Checks which embedded file a page path resolves to, and what answer is built around it. Each
 * test fills a small in-memory table with brotli-compressed entries, then either asks
 * find_app_file for the matching key or asks serve_app_file for the status, headers and body. The
 * table has to stay alive while its files list is in use, because the compressed bytes are kept
 * beside that list. Both functions are given the list as an argument, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "shell/app_config.hpp"
#include "shell/embedded_files.hpp"

namespace tess {

namespace {

// size goes in as the capacity of the buffer and comes back as the number of bytes written. The
// final resize depends on that and drops the unused tail.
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
        // Reserving the full count stops push_back from reallocating, which would move the strings
        // and break any view of blobs.back() held by an entry in files.
        blobs.reserve(entries.size());
        for (auto const& [path, text] : entries) {
            // The corrupt entry keeps its key but holds bytes that do not decode, so a lookup
            // finds the name and then fails on the content.
            blobs.push_back(path == corrupt_path ? std::string("not brotli") : compress(text));
            files.push_back({ path, blobs.back() });
        }
    }
};

}

TEST(AppScheme, LooksUpTheKeyThenHtmlThenIndexThenTheDocumentForViewsOnly)
{
    // Regression: every unknown path got the document, so a missing file or
    // "/api/" answer came back as the page's HTML.
    Table const table({ { "/index.html", "<doc>" }, { "/assets/app.js", "js" }, { "/about.html", "about" },
        { "/guide/index.html", "guide" }, { "/logo.png", "\x89PNG\r\n\x1a\n" }, { "/bad.js", "x" } },
        "/bad.js");
    struct Case {
        std::string_view name, path, key;
    };
    // An empty key means that no file may be found. Escapes are decoded before matching, so
    // "/assets/%61pp.js" finds "/assets/app.js" and "/%61pi/upload" still counts as an api path.
    // Only a dot in the last segment marks a file: "/v1.2/page" gets the document, "/missing.js"
    // gets nothing.
    Case const cases[] = {
        { "empty path", "", "/index.html" },
        { "root", "/", "/index.html" },
        { "a file", "/assets/app.js", "/assets/app.js" },
        { "percent-encoded name", "/assets/%61pp.js", "/assets/app.js" },
        { "key with .html", "/about", "/about.html" },
        { "key with /index.html", "/guide", "/guide/index.html" },
        { "view path falls back to the document", "/trends", "/index.html" },
        { "nested view path", "/studio/skills", "/index.html" },
        { "dot in a folder name only", "/v1.2/page", "/index.html" },
        { "unknown file", "/missing.js", "" },
        { "unknown file below a folder", "/assets/gone.png", "" },
        { "corrupt entry counts as missing", "/bad.js", "" },
        { "api call", "/api/tools/video/parse", "" },
        { "api root", "/api", "" },
        { "api behind an escape", "/%61pi/upload", "" },
        { "api behind a doubled slash", "//api/upload", "" },
        { "malformed escape", "/%zz", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = find_app_file(table.files, c.path);
        EXPECT_EQ(file ? file->key : "", c.key);
    }
    // The entry was stored compressed, so reading "guide" here shows that the lookup returns
    // decoded bytes.
    EXPECT_EQ(find_app_file(table.files, "/guide")->bytes, "guide");
}

TEST(AppScheme, AnswersTypesAndThePolicyOnDocuments)
{
    // "/noext" has no extension to go by; its type has to come from the PNG signature at the start
    // of its bytes.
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
        auto response = serve_app_file(table.files, "GET", c.path);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.header("Content-Type"), c.type);
        // Only the presence of the policy header is compared, not its text.
        EXPECT_EQ(response.header("Content-Security-Policy").has_value(), c.policy);
    }
    EXPECT_EQ(serve_app_file(table.files, "GET", "/").body, "<doc>");
}

TEST(AppScheme, AnswersNotFoundEmptyForOtherMethodsAndPathsWithoutAFile)
{
    // Regression: a POST to "/api/..." and a GET of a missing file were
    // answered 200 with the document.
    Table const table({ { "/index.html", "<doc>" }, { "/a.js", "js" } });
    // Without "/index.html" the view fallback has nothing to return, so even a path that looks
    // like a view must end in 404.
    Table const without_document({ { "/a.js", "js" } });
    struct Case {
        std::string_view name, method, path;
        Table const& files;
    };
    // Methods are compared exactly: "get" and an empty method are refused just like POST, although
    // "/a.js" exists.
    Case const cases[] = {
        { "POST to an api path", "POST", "/api/upload", table },
        { "GET of an api path", "GET", "/api/tools/video/tasks/1", table },
        { "GET of a missing file", "GET", "/download.mp4", table },
        { "POST to the document", "POST", "/", table },
        { "HEAD of a file", "HEAD", "/a.js", table },
        { "DELETE of a file", "DELETE", "/a.js", table },
        { "lower-case method", "get", "/a.js", table },
        { "no method", "", "/a.js", table },
        { "view path without a document", "GET", "/missing", without_document },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = serve_app_file(c.files.files, c.method, c.path);
        EXPECT_EQ(response.status, 404);
        EXPECT_TRUE(response.headers.empty());
        EXPECT_EQ(response.body, "");
    }
}

}
