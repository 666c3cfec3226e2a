#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "platform/http_client.hpp"
#include "shell/command_context.hpp"

namespace tess {

// Keeps a local copy of a remote video in "video-tools".

// Downloads larger than this are refused (4 GiB).
inline constexpr std::uint64_t max_remote_video_bytes = 4ULL << 30;

// {"path"?, "taskId"?, "url", "video_prompt"}; a copy that cannot be made is
// logged and leaves "path" out, never failing the generation. The log lines
// mask `access_key`.
nlohmann::json build_video_asset_result(CommandContext const&, platform::HttpClient const&, std::string const& url,
    std::optional<std::string> const& task_id, std::string const& video_prompt, std::string_view access_key);

// Streams the URL into "merge-source-<time id>-<index>.<extension>" in the
// directory: a temporary file under the cap, named when complete, never
// replacing another file (see decisions.md: no-overwrite).
Result<std::filesystem::path> save_remote_video_to_local(platform::HttpClient const&, CommandContext const&,
    std::filesystem::path const& directory, std::string const& url, std::size_t index);

// One of "mp4", "mov", "m4v", "mkv", "webm" from the URL's path (or, for a
// text that is no URL, the part before "?"), else `fallback`.
std::string media_extension_from_url(std::string_view text, std::string_view fallback);

}
