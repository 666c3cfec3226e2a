#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/http_client.hpp"
#include "shell/command_context.hpp"
#include "shell/desktop_tool_error.hpp"

namespace tess {

// A web clip of a merge, stored as "merge-source-<id>-<index>.<ext>" in
// `folder` (the extension from the URL's path: mp4, mov, m4v, mkv or webm,
// else mp4). The body streams into a temporary file that is moved into
// place only when complete.
Result<std::filesystem::path> save_merge_source(CommandContext const&, platform::HttpClient const&,
    std::filesystem::path const& folder, std::string const& url, std::size_t index);

std::string merge_source_extension(std::string_view url);

}
