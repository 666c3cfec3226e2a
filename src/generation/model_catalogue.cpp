/*
 * Builds the lists of selectable models and their display names from comma-separated settings, one
 * pair for each kind in a constant table. A kind's current model is looked up first and then
 * merged into its options, so the list offers it even when the options setting leaves it out.
 * Labels are read on their own and need not match an offered id.
 */
#include "generation/model_catalogue.hpp"

#include <algorithm>
#include <array>
#include <ranges>

#include "base/text.hpp"
#include "generation/model_choice.hpp"
#include "shell/command_context.hpp"

namespace tess {

namespace {

struct ModelKind {
    std::string_view kind;
    std::string_view model_key;
    std::string_view default_model;
    std::string_view options_key;
    std::string_view labels_key;
};

constexpr std::array<ModelKind, 4> model_kinds { {
    { "text", "TEXT_MODEL", default_text_model, "TEXT_MODEL_OPTIONS", "TEXT_MODEL_LABELS" },
    { "image", "IMAGE_MODEL", default_image_model, "IMAGE_MODEL_OPTIONS", "IMAGE_MODEL_LABELS" },
    { "video", "VIDEO_MODEL", default_video_model, "VIDEO_MODEL_OPTIONS", "VIDEO_MODEL_LABELS" },
    { "vision", "VISION_MODEL", default_vision_model, "VISION_MODEL_OPTIONS", "VISION_MODEL_LABELS" },
} };

constexpr std::size_t max_label_chars = 80;

// The pieces are views into the argument, which must outlive them. Blank pieces are kept; the
// callers drop them after trimming.
std::vector<std::string_view> split_commas(std::string_view text)
{
    std::vector<std::string_view> pieces;
    for (auto piece : text | std::views::split(',')) 
        pieces.emplace_back(piece.begin(), piece.end());
    return pieces;
}

}

std::vector<std::string> model_options(std::string_view preferred, std::string_view options_value)
{
    std::vector<std::string> ids;
    for (auto piece : split_commas(options_value)) {
        auto id = std::string(trim_white_space(piece));
        if (!id.empty() && std::ranges::find(ids, id) == ids.end())
            ids.push_back(std::move(id));
    }
    // Put in front only when missing: "a,b,a" with "c" gives c, a, b, while with "b" it gives a,
    // b.
    if (!preferred.empty() && std::ranges::find(ids, preferred) == ids.end())
        ids.insert(ids.begin(), std::string(preferred));
    return ids;
}

std::map<std::string, std::string> model_labels(std::string_view labels_value)
{
    std::map<std::string, std::string> labels;
    for (auto piece : split_commas(labels_value)) {
        // The first "=" divides, so a label may hold more of them: "m=Fast=1" labels m as
        // "Fast=1".
        auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            continue;
        auto id = trim_white_space(piece.substr(0, equals));
        auto label = trim_white_space(piece.substr(equals + 1));
        if (id.empty() || label.empty())
            continue;
        // A repeated id takes its last label. The cut counts code points, not bytes, so no UTF-8
        // character is split.
        labels[std::string(id)] = std::string(take_code_points(label, max_label_chars));
    }
    return labels;
}

nlohmann::ordered_json model_options_response(EnvMap const& env)
{
    auto options = nlohmann::ordered_json::object();
    auto labels = nlohmann::ordered_json::object();
    for (auto const& kind : model_kinds) {
        auto preferred = env_value(env, kind.model_key, kind.default_model);
        options[std::string(kind.kind)] = model_options(preferred, env_raw(env, kind.options_key));
        labels[std::string(kind.kind)] = model_labels(env_raw(env, kind.labels_key));
    }
    nlohmann::ordered_json response;
    response["options"] = std::move(options);
    response["labels"] = std::move(labels);
    return response;
}

CommandReply get_model_options_command(CommandArgs const&, CommandContext const& context)
{
    // The answer keeps its declared key order: "options", then "labels".
    return ordered_value(model_options_response(context.env()));
}

}
