#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/desktop_tool_error.hpp"
#include "shell/command_context.hpp"

namespace tess {

// The first http(s) link of a pasted share text, without the punctuation
// that share texts put right after it; "invalid_url" when there is none.
Result<std::string> extract_first_http_url(std::string_view text);

// A short link of Douyin, Xiaohongshu or Bilibili, which only redirects.
bool is_video_short_link(std::string_view url);

// The one video URL a share text stands for: its first link, a Douyin
// modal page rewritten to the video's page, a short link resolved.
Result<std::string> normalize_video_tool_url(CommandContext const&, std::string_view text,
    std::optional<std::string> const& cookie);

// Follows a short link's redirects and answers the final URL.
Result<std::string> resolve_video_short_link(CommandContext const&, std::string const& link,
    std::optional<std::string> const& cookie);

}
