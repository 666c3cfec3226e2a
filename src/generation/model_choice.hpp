#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tess {

// The models a generation uses unless the request or the settings name
// another.
inline constexpr std::string_view default_text_model = "gpt-5.5";
inline constexpr std::string_view default_image_model = "gpt-image-2";
inline constexpr std::string_view default_video_model = "doubao-seedance-2-0-260128";
inline constexpr std::string_view default_vision_model = "doubao-1-5-thinking-vision-250428";

// The trimmed override of `kind` when there is a non-blank one, else `fallback`.
std::string model_override(nlohmann::json const& overrides, std::string_view kind, std::string_view fallback);

}
