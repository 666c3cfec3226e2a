/*
 * Maps an aspect ratio to a pixel size and to wording for the prompt, and guesses the ratio from
 * texts when none is fixed. A guess comes first from written dimensions, then from a table of
 * ratio texts and keywords. Model ids are matched by lower-cased substrings, which decide both
 * whether a size is sent by default and which of two size sets is used.
 */
#include "generation/image_size.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "base/pattern.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

bool is_known_aspect(std::string_view aspect)
{
    return aspect == "1:1" || aspect == "3:4" || aspect == "4:3" || aspect == "9:16" || aspect == "16:9";
}

struct AspectKeywords {
    std::string_view answer;
    std::array<std::string_view, 2> ratio_texts;
    // Shorter rows are filled up with empty views, which the search has to skip.
    std::array<std::string_view, 5> keywords;
};

// The order of rows matters, for the first row that matches answers: "story 1:1" gives "9:16"
// through its keyword before the 1:1 row is reached.
constexpr std::array<AspectKeywords, 5> aspect_keywords { {
    { "9:16", { "9:16", "9：16" }, { "手机", "竖屏", "竖版", "壁纸", "story" } },
    { "16:9", { "16:9", "16：9" }, { "横屏", "横版", "公众号", "头图", "banner" } },
    { "1:1", { "1:1", "1：1" }, { "方图", "方形", "头像" } },
    { "4:3", { "4:3", "4：3" }, {} },
    { "3:4", { "3:4", "3：4" }, { "小红书", "封面", "图文" } },
} };

std::optional<long> decimal(std::string_view digits)
{
    long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both tests are needed: the first catches overflow and empty text, the second a number
    // followed by other characters.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

}

bool should_send_image_size_param(EnvMap const& env, std::string_view model)
{
    auto raw = ascii_lower(trim_white_space(env_raw(env, "IMAGE_SEND_SIZE_PARAM")));
    if (raw == "1" || raw == "true" || raw == "yes" || raw == "on")
        return true;
    if (raw == "0" || raw == "false" || raw == "no" || raw == "off")
        return false;
    auto id = ascii_lower(model);
    return contains(id, "doubao") || contains(id, "seedream") || contains(id, "seededit");
}

// An id with only "seededit" is not large: it gets a size by default, but from the smaller set.
bool model_needs_large_image_size(std::string_view model)
{
    auto id = ascii_lower(model);
    return contains(id, "doubao") || contains(id, "seedream");
}

std::optional<std::string> image_size_for_model_aspect(std::string_view model, std::optional<std::string_view> aspect)
{
    bool large = model_needs_large_image_size(model);
    auto ratio = trim_white_space(aspect.value_or("3:4"));
    if (ratio == "custom")
        return std::nullopt;
    if (ratio == "1:1")
        return large ? "2048x2048" : "1024x1024";
    if (ratio == "4:3")
        return large ? "2304x1728" : "1024x768";
    if (ratio == "9:16")
        return large ? "1440x2560" : "1024x1792";
    if (ratio == "16:9")
        return large ? "2560x1440" : "1792x1024";
    // Taken by "3:4" and by any ratio not listed above, "auto" and blank text included.
    return large ? "1728x2304" : "768x1024";
}

std::optional<std::string> effective_image_size_aspect(std::string_view model, std::string_view aspect,
    std::string_view first_text, std::string_view second_text)
{
    auto ratio = trim_white_space(aspect);
    if (is_known_aspect(ratio))
        return std::string(ratio);
    // Without a fixed ratio only the large-size models get one, from the first text before the
    // second; other models get none. When neither text helps, and for an unknown ratio such as
    // "2:1", the answer is "3:4".
    if (ratio.empty() || ratio == "auto" || ratio == "custom") {
        if (!model_needs_large_image_size(model))
            return std::nullopt;
        if (auto inferred = infer_aspect_from_text(first_text))
            return inferred;
        if (auto inferred = infer_aspect_from_text(second_text))
            return inferred;
    }
    return "3:4";
}

std::optional<std::string> infer_aspect_from_text(std::string_view text)
{
    // ASCII digits only: the numbers must parse as decimal.
    static Pattern const dimensions(R"((?i)([0-9]{2,5})\s*(?:x|\*|×|比)\s*([0-9]{2,5}))");
    auto subject = to_valid_utf8(text);
    // Written dimensions outrank words: "1080x1920" gives 0.5625 and so "9:16". A zero side, as in
    // "00x10", is passed over and the words decide.
    if (auto match = dimensions.find(subject)) {
        auto width = decimal(match->groups[0].value_or(""));
        auto height = decimal(match->groups[1].value_or(""));
        if (width && height && *width > 0 && *height > 0)
            return nearest_known_aspect(static_cast<double>(*width) / static_cast<double>(*height));
    }
    auto lowered = ascii_lower(text);
    for (auto const& row : aspect_keywords) {
        for (auto ratio_text : row.ratio_texts) {
            if (contains(lowered, ratio_text))
                return std::string(row.answer);
        }
        for (auto keyword : row.keywords) {
            // Every text contains the empty string, so without the first test the unused keyword
            // places would match anything.
            if (!keyword.empty() && contains(text, keyword))
                return std::string(row.answer);
        }
    }
    return std::nullopt;
}

std::optional<std::string> nearest_known_aspect(double ratio)
{
    // NaN and infinity never compare as nearer, so without this test they would come out as the
    // first candidate, "9:16".
    if (!std::isfinite(ratio) || ratio <= 0)
        return std::nullopt;
    constexpr std::array<std::pair<std::string_view, double>, 5> candidates { {
        { "9:16", 9.0 / 16.0 },
        { "3:4", 3.0 / 4.0 },
        { "1:1", 1.0 },
        { "4:3", 4.0 / 3.0 },
        { "16:9", 16.0 / 9.0 },
    } };
    auto best = candidates[0];
    for (auto const& candidate : candidates) {
        // Plain differences are compared, and a tie keeps the earlier candidate. For 1.2 the
        // distance to 1:1 is 0.2 and to 4:3 about 0.133, so "4:3" wins.
        if (std::abs(candidate.second - ratio) < std::abs(best.second - ratio))
            best = candidate;
    }
    return std::string(best.first);
}

std::string poster_canvas_hint(std::optional<std::string_view> aspect)
{
    auto ratio = trim_white_space(aspect.value_or("auto"));
    if (ratio == "1:1")
        return "square 1:1 canvas, suitable for feed poster or social media grid";
    if (ratio == "3:4")
        return "portrait 3:4 canvas, suitable for Xiaohongshu cover/poster";
    if (ratio == "4:3")
        return "landscape 4:3 canvas, suitable for horizontal article or presentation visual";
    if (ratio == "9:16")
        return "vertical 9:16 canvas, suitable for mobile poster or story format";
    if (ratio == "16:9")
        return "landscape 16:9 canvas, suitable for widescreen banner or presentation cover";
    if (ratio.empty() || ratio == "auto" || ratio == "custom")
        return "infer the canvas ratio and exact dimensions from the user's request, platform, usage scenario, and any "
               "explicit size words";
    return "canvas requirement from user intent: " + std::string(ratio);
}

std::string append_canvas_instruction(std::string_view prompt, std::optional<std::string_view> aspect)
{
    // A prompt that already carries either marker comes back unchanged, so calling twice adds the
    // text once.
    if (contains(prompt, "[Canvas Requirement]") || contains(prompt, "[Image Size Requirement]"))
        return std::string(prompt);
    return std::string(prompt) + "\n\n[Canvas Requirement] " + poster_canvas_hint(aspect)
        + ". Control the final image through this prompt only; do not rely on API size parameters. Keep all "
          "important subjects, Chinese typography, logos, and layout elements safely inside the frame.";
}

}
