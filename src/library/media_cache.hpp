#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/desktop_tool_error.hpp"
#include "shell/command_context.hpp"

namespace tess {

// The two managed cache directories, "uploads" then "video-tools", each
// created when missing. They are the only places the page may show, open,
// merge or publish a local file from, and the only places the clean-up
// removes files from.
Result<std::vector<std::filesystem::path>> managed_cache_roots(CommandContext const&);

// True when the path exists and, resolved to its canonical form, lies
// inside one of the roots (each resolved afresh; compared component by
// component, so "uploads-old" is not inside "uploads").
bool is_managed_cache_path(std::filesystem::path const&, std::span<std::filesystem::path const> roots);

// A regular file (symbolic links followed) with no second name, inside one
// of the roots (see decisions.md: cache-roots-only).
bool is_managed_cache_file(std::filesystem::path const&, std::span<std::filesystem::path const> roots);

// Maps a media reference as the page stores it to a local path: an
// "asset:" URL gives its percent-decoded URL path (which begins with "//"
// for the page's "asset://localhost/<encoded path>" form), a "file:" URL
// without a host (or with "localhost") its decoded path, an absolute path
// itself. Web URLs, data URLs, other schemes, relative paths and blank
// texts give none.
std::optional<std::filesystem::path> local_path_from_media_url(std::string_view text);

// Decodes every "%" followed by two hexadecimal digits; other "%" and "+"
// stay as they are. Invalid UTF-8 in the result becomes U+FFFD.
std::string percent_decode_url_path(std::string_view text);

}
