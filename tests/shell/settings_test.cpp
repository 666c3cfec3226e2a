#include <gtest/gtest.h>

#include "shell/command_context.hpp"
#include "shell/settings.hpp"

namespace tess {

TEST(Settings, ParsesLinesCommentsAndQuotes)
{
    auto map = parse_env_text("  # indented comment=1\n"
                              "no equals sign\n"
                              "EMPTY=\n"
                              " KEY = a=b \r\n"
                              "DOUBLE=\"\"v\"\"\n"
                              "SINGLE='\"v\"'\n"
                              "BLANKS=\"  word  \"\n"
                              "DUP=first\n"
                              "DUP=second\n"
                              "\u3000WIDE\u00a0=\u3000x\u3000\n"
                              "=empty key\n"
                              "LAST=no newline");
    EXPECT_FALSE(map.contains("# indented comment"));
    EXPECT_FALSE(map.contains("no equals sign"));
    EXPECT_EQ(map.at("EMPTY"), "");
    EXPECT_EQ(map.at("KEY"), "a=b");
    EXPECT_EQ(map.at("DOUBLE"), "v");
    EXPECT_EQ(map.at("SINGLE"), "\"v\"");
    EXPECT_EQ(map.at("BLANKS"), "  word  ");
    EXPECT_EQ(map.at("DUP"), "second");
    EXPECT_EQ(map.at("WIDE"), "x");
    EXPECT_EQ(map.at(""), "empty key");
    EXPECT_EQ(map.at("LAST"), "no newline");

    EXPECT_EQ(env_value(map, "BLANKS", "d"), "word");
    EXPECT_EQ(env_value(map, "EMPTY", "d"), "d");
    EXPECT_EQ(env_value(map, "MISSING", "d"), "d");
    EXPECT_EQ(env_raw(map, "MISSING"), "");
}

TEST(Settings, ReadsTheEightBooleanWords)
{
    struct Case {
        std::string_view value;
        std::optional<bool> word;
    };
    Case const cases[] = {
        { " TRUE ", true }, { "Yes", true }, { "on", true }, { "1", true },
        { "Off", false }, { "NO", false }, { "false", false }, { "0", false },
        { "auto", std::nullopt }, { "2", std::nullopt }, { "", std::nullopt }, { "tru e", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        auto map = parse_env_text("K=" + std::string(c.value));
        EXPECT_EQ(env_bool_word(map, "K"), c.word);
        EXPECT_EQ(env_bool(map, "K", true), c.word.value_or(true));
        EXPECT_EQ(env_bool(map, "K", false), c.word.value_or(false));
    }
}

TEST(Settings, ShippedTextHoldsTheValuesInEffect)
{
    auto map = parse_env_text(compiled_settings_text());
    EXPECT_EQ(env_value(map, "RELAYDOCK_API_BASE", "unset"), "unset");
    EXPECT_EQ(env_value(map, "RELAYDOCK_APP_ID", "unset"), "unset");
    EXPECT_EQ(env_value(map, "TEXT_MODEL", ""), "gpt-5.5");
    EXPECT_EQ(env_value(map, "IMAGE_MODEL", ""), "gpt-image-2");
    EXPECT_EQ(env_value(map, "VIDEO_MODEL", ""), "doubao-seedance-2-0-260128");
    EXPECT_EQ(env_value(map, "VISION_MODEL", ""), "doubao-1-5-thinking-vision-250428");
    EXPECT_EQ(env_raw(map, "TEXT_MODEL_OPTIONS"), "MiniMax-M2.7,gemini-3.1-pro-preview");
    EXPECT_EQ(env_raw(map, "IMAGE_MODEL_OPTIONS"),
        "gpt-image-2,doubao-seedream-5-0-260128,gemini-3.1-flash-image-preview");
    EXPECT_EQ(env_raw(map, "VIDEO_MODEL_OPTIONS"), "gemini-omni");
    EXPECT_EQ(env_raw(map, "VISION_MODEL_OPTIONS"), "doubao-1-5-thinking-vision-250428,gemini-3.1-pro-preview");
    EXPECT_EQ(env_raw(map, "TEXT_MODEL_LABELS"), "gpt-5.5=深度创作,MiniMax-M2.7=高速文案,gemini-3.1-pro-preview=长文理解");
    EXPECT_EQ(env_raw(map, "IMAGE_MODEL_LABELS"),
        "gpt-image-2=精修图片,doubao-seedream-5-0-260128=视觉海报,gemini-3.1-flash-image-preview=快速配图");
    EXPECT_EQ(env_raw(map, "VIDEO_MODEL_LABELS"), "doubao-seedance-2-0-260128=高清视频,gemini-omni=多模态视频");
    EXPECT_EQ(env_raw(map, "VISION_MODEL_LABELS"),
        "doubao-1-5-thinking-vision-250428=图片理解,gemini-3.1-pro-preview=视觉推理");
    EXPECT_FALSE(env_bool(map, "IMAGE_SEND_REFERENCE_PARAM", true));
    EXPECT_EQ(env_bool_word(map, "IMAGE_SEND_SIZE_PARAM"), std::nullopt);
    EXPECT_EQ(env_value(map, "RSSHUB_BASE_URL", "").rfind("https://", 0), 0u);
}

}
