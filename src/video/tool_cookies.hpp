#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/desktop_tool_error.hpp"
#include "shell/command_context.hpp"

namespace tess {

// The Netscape cookie file yt-dlp is given for one run: a pasted cookie file
// as it is, or the cookie pairs written for the video host's platform
// domains. Nothing when the text holds no cookie or the URL no host.
std::optional<std::string> build_netscape_cookie_text(std::string_view video_url, std::string_view cookie_text);

// Writes that text to a new owner-only "yt-dlp-cookies/cookies-<id>.txt"
// in the data directory and answers its path; nothing when there is no
// cookie to write.
Result<std::optional<std::filesystem::path>> write_yt_dlp_cookie_file(CommandContext const&,
    std::string_view video_url, std::optional<std::string> const& cookie);

// The cookie arguments of one yt-dlp run and the file to delete after it.
struct ToolCookieArguments {
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> cookie_file;
};

// "--cookies <file>" when a cookie file was written, else nothing.
// Cookies reach yt-dlp only through a file scoped to the video's platform
// domains, never as a raw header that any host would get (see
// decisions.md: platform-cookies).
Result<ToolCookieArguments> yt_dlp_cookie_arguments(CommandContext const&, std::string_view video_url,
    std::optional<std::string> const& cookie);

}
