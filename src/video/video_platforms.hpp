#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// The browser the video tools present themselves as.
inline constexpr std::string_view video_tool_user_agent
    = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/148.0.0.0 Safari/537.36";
inline constexpr std::string_view video_tool_accept_language = "zh-CN,zh;q=0.9,en;q=0.8";
inline constexpr std::string_view video_tool_accept
    = "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8";

namespace video_domains {
inline constexpr std::string_view douyin_web = "douyin.com";
inline constexpr std::string_view douyin_main_host = "www.douyin.com";
inline constexpr std::string_view douyin_short = "v.douyin.com";
inline constexpr std::string_view bilibili_web = "bilibili.com";
inline constexpr std::string_view bilibili_main_host = "www.bilibili.com";
inline constexpr std::string_view bilibili_short = "b23.tv";
inline constexpr std::string_view xiaohongshu_web = "xiaohongshu.com";
inline constexpr std::string_view xiaohongshu_main_host = "www.xiaohongshu.com";
inline constexpr std::string_view xiaohongshu_short = "xhslink.com";
inline constexpr std::string_view xiaohongshu_international = "rednote.com";
inline constexpr std::string_view weibo_web = "weibo.com";
inline constexpr std::string_view youtube_web = "youtube.com";
inline constexpr std::string_view youtube_main_host = "www.youtube.com";
inline constexpr std::string_view youtube_short = "youtu.be";
inline constexpr std::string_view youtube_embed = "youtube-nocookie.com";
inline constexpr std::string_view google_web = "google.com";
}

// A host belongs to a domain when it equals it or ends with "." + it; never
// by substring, so "b23.tv.example" is not "b23.tv" (see
// decisions.md: platform-cookies).
bool host_matches_domain(std::string_view host, std::string_view domain);
bool host_matches_any(std::string_view host, std::initializer_list<std::string_view> domains);

// The cookie domains a platform's cookies are written for, chosen by the
// video's host (lower-case): the platform's own domains, or for any other
// host "." + the host without "www." and the host itself.
std::vector<std::string> cookie_domains_for_host(std::string_view host);

// Appends yt-dlp's browser identity and, for a known platform, its referer
// and origin headers.
void append_yt_dlp_browser_headers(std::vector<std::string>& arguments, std::string_view video_url);

}
