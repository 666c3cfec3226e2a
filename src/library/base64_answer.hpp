#pragma once

#include "base/desktop_tool_error.hpp"
#include "library/answer_body.hpp"
#include "library/base64_image.hpp"

namespace tess {

// Reads an image answer in one pass without building it as values, and
// gives the first item's base64 image value to the decoder as it is read.
//
// Only a plain answer is read so: valid JSON in UTF-8, {"data": [{…}]} with
// "b64_json" or "base64" as the first item's image value (no "url"), each
// key once, not deeper than the gateway parser allows, and a value that is
// not a web URL. For anything else, and for the few texts where this reader
// and nlohmann might disagree, it answers false and the caller reads the
// answer the general way, which gives that answer's outcome exactly.
Result<bool> decode_base64_answer(AnswerBody const&, Base64ImageDecoder&);

}
