#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/settings.hpp"

namespace tess {

// Which size an image model gets for an aspect ratio, and how the wanted
// canvas is described in the prompt itself, since some models ignore sizes.

// IMAGE_SEND_SIZE_PARAM forces it on or off; otherwise models of the doubao,
// seedream and seededit families get a size.
bool should_send_image_size_param(EnvMap const&, std::string_view model);
bool model_needs_large_image_size(std::string_view model);
// Absent aspect counts as "3:4"; "custom" has no size.
std::optional<std::string> image_size_for_model_aspect(std::string_view model, std::optional<std::string_view> aspect);
std::optional<std::string> effective_image_size_aspect(std::string_view model, std::string_view aspect,
    std::string_view first_text, std::string_view second_text);
std::optional<std::string> infer_aspect_from_text(std::string_view text);
std::optional<std::string> nearest_known_aspect(double ratio);
// Absent aspect counts as "auto".
std::string poster_canvas_hint(std::optional<std::string_view> aspect);
std::string append_canvas_instruction(std::string_view prompt, std::optional<std::string_view> aspect);

}
