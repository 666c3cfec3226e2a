/*
 * Checks how an image's shape is chosen: whether a size is sent at all, which pixels a model and
 * aspect ratio give, and how an aspect is read from free text or a number. The functions are
 * called directly with plain values, without a gateway or files. Longer lists of inputs run as
 * tables, and SCOPED_TRACE names the row that failed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "generation/image_size.hpp"

namespace tess {

namespace {

constexpr std::string_view seedream = "doubao-seedream-5-0-260128";

}

TEST(ImageSize, SizeSwitch)
{
    struct Case {
        std::string name, setting, model;
        bool want;
    };
    // The setting is trimmed and compared without case, and a clear yes or no beats the model.
    // Words such as auto or maybe leave it to the model name, where a partial match without case
    // is enough.
    Case const cases[] = {
        { "YES forces a size", "YES", "gpt-image-2", true },
        { "On forces a size", " On ", "gpt-image-2", true },
        { "OFF refuses a size", "OFF", std::string(seedream), false },
        { "auto leaves it to gpt-image-2", "auto", "gpt-image-2", false },
        { "auto leaves it to seedream", "auto", std::string(seedream), true },
        { "other word decides by model", "maybe", "x-SEEDEDIT-1", true },
        { "empty decides by model", "", "gpt-image-2", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EnvMap env { { "IMAGE_SEND_SIZE_PARAM", c.setting } };
        EXPECT_EQ(should_send_image_size_param(env, c.model), c.want);
    }
    EXPECT_FALSE(should_send_image_size_param({}, "gpt-image-2"));
}

TEST(ImageSize, SizeByModelAndAspect)
{
    struct Case {
        std::string name, model;
        std::optional<std::string> aspect;
        std::optional<std::string> want;
    };
    // Pixel text is not read as a ratio here, so 1024x1792 ends at 3:4 like auto and an absent
    // aspect. A seededit name makes the size be sent, as SizeSwitch shows, yet takes its pixels
    // from the column that gpt-image-2 uses.
    Case const cases[] = {
        { "16:9 with blanks", "gpt-image-2", " 16:9 ", "1792x1024" },
        { "large 4:3", std::string(seedream), "4:3", "2304x1728" },
        { "large 1:1", std::string(seedream), "1:1", "2048x2048" },
        { "9:16", "gpt-image-2", "9:16", "1024x1792" },
        { "custom has none", std::string(seedream), "custom", std::nullopt },
        { "auto is 3:4", "gpt-image-2", "auto", "768x1024" },
        { "pixel text is 3:4", std::string(seedream), "1024x1792", "1728x2304" },
        { "absent is 3:4", "gpt-image-2", std::nullopt, "768x1024" },
        { "seededit takes the other column", "x-seededit-1", "1:1", "1024x1024" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string_view> aspect;
        if (c.aspect)
            aspect = *c.aspect;
        EXPECT_EQ(image_size_for_model_aspect(c.model, aspect), c.want);
    }
}

TEST(ImageSize, AspectFromText)
{
    struct Case {
        std::string name, text;
        std::optional<std::string> want;
    };
    // Numbers are tried before keywords: 1080 / 1920 = 0.5625 is exactly 9:16, and 1.2 lies 0.13
    // from 4:3 but 0.2 from 1:1. Among keywords the table's order decides, not the place in the
    // text, so 横屏 beats the 小红书 written before it.
    Case const cases[] = {
        { "x", "海报 1080x1920", "9:16" },
        { "spaced times sign", "1080 × 1920", "9:16" },
        { "asterisk", "1080*1920", "9:16" },
        { "bi", "1080比1920", "9:16" },
        { "upper-case X", "1080X1920", "9:16" },
        { "numbers before keywords", "小红书 1920x1080", "16:9" },
        { "square", "1000x1000", "1:1" },
        { "1.2 is nearer 4:3", "1200x1000", "4:3" },
        { "zeros fall through to keywords", "00x00 小红书", "3:4" },
        { "earlier row wins", "小红书 横屏", "16:9" },
        { "full-width colon", "比例 9：16", "9:16" },
        { "keyword case matters", "STORY", std::nullopt },
        { "lower-case keyword", "a story", "9:16" },
        { "nothing", "一张海报", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(infer_aspect_from_text(c.text), c.want);
    }
}

TEST(ImageSize, NearestAspect)
{
    // This value and the next sit exactly halfway between two known ratios, and the tie goes to
    // the narrower: 0.65625 lies between 0.5625 and 0.75, 0.875 between 0.75 and 1.
    EXPECT_EQ(nearest_known_aspect(0.65625), "9:16");
    EXPECT_EQ(nearest_known_aspect(0.875), "3:4");
    EXPECT_EQ(nearest_known_aspect(100), "16:9");
    EXPECT_EQ(nearest_known_aspect(0), std::nullopt);
    EXPECT_EQ(nearest_known_aspect(std::nan("")), std::nullopt);
    EXPECT_EQ(nearest_known_aspect(INFINITY), std::nullopt);
}

TEST(ImageSize, EffectiveAspect)
{
    // With auto, gpt-image-2 gets no aspect even though the text names one.
    EXPECT_EQ(effective_image_size_aspect("gpt-image-2", "auto", "9:16", ""), std::nullopt);
    EXPECT_EQ(effective_image_size_aspect(seedream, "auto", "nothing", "nothing"), "3:4");
    EXPECT_EQ(effective_image_size_aspect(seedream, "", "plain", "手机壁纸"), "9:16");
    EXPECT_EQ(effective_image_size_aspect(seedream, "custom", "1920x1080", "手机壁纸"), "16:9");
    // 2:3 is about 0.667, nearer to 3:4 (0.083 away) than to 9:16 (0.104 away).
    EXPECT_EQ(effective_image_size_aspect("gpt-image-2", "2:3", "", ""), "3:4");
    EXPECT_EQ(effective_image_size_aspect("gpt-image-2", " 16:9 ", "", ""), "16:9");
}

TEST(ImageSize, CanvasHintAndInstruction)
{
    EXPECT_EQ(poster_canvas_hint("1:2"), "canvas requirement from user intent: 1:2");
    EXPECT_EQ(poster_canvas_hint(std::nullopt), poster_canvas_hint("custom"));
    EXPECT_EQ(poster_canvas_hint(" 3:4 "), "portrait 3:4 canvas, suitable for Xiaohongshu cover/poster");

    EXPECT_EQ(append_canvas_instruction("x [Image Size Requirement] y", "3:4"), "x [Image Size Requirement] y");
    EXPECT_EQ(append_canvas_instruction("", "1:1"),
        "\n\n[Canvas Requirement] square 1:1 canvas, suitable for feed poster or social media grid. Control the final "
        "image through this prompt only; do not rely on API size parameters. Keep all important subjects, Chinese "
        "typography, logos, and layout elements safely inside the frame.");
    // The marker is matched with case, so a lower-case one does not keep the instruction out.
    EXPECT_TRUE(append_canvas_instruction("[canvas requirement]", "1:1").starts_with("[canvas requirement]\n\n[Canvas"));
}

}
