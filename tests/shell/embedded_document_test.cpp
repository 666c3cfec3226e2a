/*
 * Looks up "/" among the page files embedded in the program and checks that its HTML holds the
 * language, charset, viewport, title, icon link and root element, then that the linked icon is
 * embedded too.
 */
#include <gtest/gtest.h>

#include "shell/embedded_files.hpp"

namespace tess {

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
