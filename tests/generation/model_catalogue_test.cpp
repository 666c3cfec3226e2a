/*
 * Checks how model lists and their labels are built from settings text and answered by
 * get_model_options. The parsers are tested on small strings, the command runs through
 * GatewayFixture with the compiled settings, and the response is also built with no settings at
 * all.
 */
#include <gtest/gtest.h>

#include "gateway_fixture.hpp"
#include "generation/model_catalogue.hpp"

namespace tess {

TEST(ModelCatalogue, OptionLists)
{
    using Ids = std::vector<std::string>;
    // The list keeps its own order without blanks and repeats. A first argument that the list has
    // stays in its place (b is second); one it lacks goes in front (z).
    EXPECT_EQ(model_options("b", " a , ,b,a ,c"), (Ids { "a", "b", "c" }));
    EXPECT_EQ(model_options("z", " a , ,b,a ,c"), (Ids { "z", "a", "b", "c" }));
    EXPECT_EQ(model_options("gpt-5.5", ""), (Ids { "gpt-5.5" }));
    EXPECT_EQ(model_options("", ""), Ids {});
}

TEST(ModelCatalogue, Labels)
{
    using Labels = std::map<std::string, std::string>;
    auto const long_label = std::string(100, 'x');
    // An entry splits at its first equals sign, so c keeps x=y. A later entry for the same id
    // replaces the earlier one.
    EXPECT_EQ(model_labels("a=one,no-equals, =empty id,b= ,a = two ,c=x=y,d=" + long_label),
        (Labels { { "a", "two" }, { "c", "x=y" }, { "d", std::string(80, 'x') } }));
    EXPECT_EQ(model_labels("m=" + std::string(90, 'x') + "视"), (Labels { { "m", std::string(80, 'x') } }));
    // The limit of 80 counts characters, not bytes: 79 x and one 视 take 82 bytes and still fit.
    EXPECT_EQ(model_labels("m=" + std::string(79, 'x') + "视频"), (Labels { { "m", std::string(79, 'x') + "视" } }));
}

TEST(ModelCatalogue, CommandAnswersTheCompiledCatalogue)
{
    testing::GatewayFixture fixture { std::string(compiled_settings_text()) };
    auto answer = fixture.invoke("get_model_options", nlohmann::json::object());
    ASSERT_TRUE(answer) << answer.error();
    // nlohmann::json sorts object keys, so the order of options and labels shows only in the raw
    // text.
    EXPECT_TRUE(testing::answer_text(fixture.context(), "get_model_options").starts_with(R"({"options":{)"));
    EXPECT_EQ((*answer)["options"],
        nlohmann::json::parse(R"({
            "text": ["gpt-5.5", "MiniMax-M2.7", "gemini-3.1-pro-preview"],
            "image": ["gpt-image-2", "doubao-seedream-5-0-260128", "gemini-3.1-flash-image-preview"],
            "video": ["doubao-seedance-2-0-260128", "gemini-omni"],
            "vision": ["doubao-1-5-thinking-vision-250428", "gemini-3.1-pro-preview"]})"));
    EXPECT_EQ((*answer)["labels"]["image"],
        nlohmann::json::parse(R"({"gpt-image-2": "精修图片", "doubao-seedream-5-0-260128": "视觉海报",
            "gemini-3.1-flash-image-preview": "快速配图"})"));
    EXPECT_EQ((*answer)["labels"]["video"].size(), 2u);

    // Options come before labels where the order is kept.
    EXPECT_TRUE(model_options_response({}).dump().starts_with(R"({"options":{"text":["gpt-5.5"],"image":)"));
}

TEST(ModelCatalogue, EveryKindWithoutSettings)
{
    auto response = model_options_response({});
    for (auto kind : { "text", "image", "video", "vision" }) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(response["options"][kind].size(), 1u);
        EXPECT_TRUE(response["labels"][kind].empty());
    }
    EXPECT_EQ(response["options"]["vision"][0], "doubao-1-5-thinking-vision-250428");
}

}
