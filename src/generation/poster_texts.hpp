#pragma once

#include <string>
#include <string_view>

namespace tess {

// The fixed wording the poster planning sends; the model is asked for a
// JSON plan with "message", "image_prompt", "aspect_ratio" and "poster_meta".
extern std::string_view const poster_system_prompt;
extern std::string_view const poster_reference_instruction;
extern std::string_view const default_poster_message;

// Appended to the user's new message: the chosen ratio, or the custom-size
// request for exactly "custom".
std::string poster_size_hint(std::string_view aspect);

}
