#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "library/answer_body.hpp"
#include "platform/http_client.hpp"
#include "shell/command_context.hpp"

namespace tess {

// Turns an image-generation answer into a file under
// "uploads/generated-images", named by prefix, time id and content hash.

struct LocalizedImageAsset {
    std::string path;
    // The same file as a "file:" URL.
    std::string url;
};

// Images larger than this are not cached (80 MiB).
inline constexpr std::size_t max_generated_image_bytes = 83'886'080;
inline constexpr std::string_view generated_image_prefix = "generated-image";

// The first item's "url", "b64_json"/"base64", "image_url" or "image_url.url" text.
// The text stays inside the answer.
std::optional<std::string_view> image_value_from_response(nlohmann::json const& answer);

// Downloads the image into the cache: streamed into a temporary file under
// the size cap and named when complete (see decisions.md: no-overwrite).
Result<LocalizedImageAsset> download_image_to_local(platform::HttpClient const&, CommandContext const&,
    std::string const& url);

// Raw base64 or a "data:image/…;base64," URI: the bytes and their extension.
Result<std::pair<std::string, std::string>> decode_base64_image(std::string_view text);

// Stores the base64 image of a plain answer straight from its body into the
// cache, in one pass and without holding the image: what decoding the
// answer's image value and write_generated_image would give. None when the
// answer is not such a one (see decode_base64_answer); the caller then reads
// it the general way.
std::optional<Result<LocalizedImageAsset>> store_base64_answer(CommandContext const&, AnswerBody const& body);

Result<LocalizedImageAsset> write_generated_image(CommandContext const&, std::string_view bytes,
    std::string_view extension, std::string_view prefix);

std::string image_extension_from_mime(std::string_view mime);
std::string safe_image_extension_from_url(std::string_view url);

// FNV-1a 64 of "<byte count>:<hex of the first 32 bytes>", as 16 hex digits.
std::string image_content_hash(std::uint64_t byte_count, std::string_view first_bytes);

}
