/*
 * Turns pasted share text into one video URL. normalize_video_tool_url pulls the first http link
 * out of the text, then takes one of three routes: it builds a video address from a Douyin link's
 * query, follows a short link over the network, or returns the link as found. The cookie matters
 * only on the short-link route, the one route that sends a request.
 */
#include "video/share_link.hpp"

#include "base/pattern.hpp"
#include "base/percent_encoding.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "platform/http_client.hpp"
#include "video/video_platforms.hpp"

namespace tess {

namespace {

constexpr std::string_view no_link_message = "没有识别到可解析的视频链接";

// Punctuation a share text may put against a link, removed from both ends.
constexpr std::string_view trimmed_characters[] = {
    "\"", "'", ")", ",", ";", "]", "}", "\u3002", "\uFF01", "\uFF0C", "\uFF1B", "\uFF1F",
};

// Works in passes until neither end changes, because one mark can hide another. For "x)," the
// first pass tests ")" before "," and so removes only the comma; the second pass removes the
// bracket.
std::string_view trim_link_punctuation(std::string_view text)
{
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        for (auto character : trimmed_characters) {
            if (text.starts_with(character)) {
                text.remove_prefix(character.size());
                changed = true;
            }
            if (text.ends_with(character)) {
                text.remove_suffix(character.size());
                changed = true;
            }
        }
    }
    return text;
}

// The id as one path segment: a "/", "?" or "#" in it cannot change the URL.
std::string path_segment(std::string_view text)
{
    return percent_encode(text, is_unreserved);
}

}

Result<std::string> extract_first_http_url(std::string_view text)
{
    auto trimmed = trim_white_space(text);
    if (trimmed.empty())
        return std::unexpected(DesktopToolError::invalid_url());
    // Text that is accepted whole skips the trimming below, so a lone link that really ends in ")"
    // keeps it.
    if (auto whole = ensure_http_url(trimmed))
        return whole;
    static Pattern const link_pattern(R"(https?://[^\s"'<>]+)");
    auto match = link_pattern.find(trimmed);
    if (!match)
        return std::unexpected(DesktopToolError::invalid_url());
    return ensure_http_url(trim_link_punctuation(trimmed.substr(match->start, match->end - match->start)));
}

bool is_video_short_link(std::string_view url)
{
    auto host = url_host(url);
    if (!host)
        return false;
    return host_matches_any(*host,
        { video_domains::douyin_short, video_domains::xiaohongshu_short, video_domains::bilibili_short });
}

Result<std::string> normalize_video_tool_url(CommandContext const& context, std::string_view text,
    std::optional<std::string> const& cookie)
{
    auto link = extract_first_http_url(text);
    if (!link)
        return std::unexpected(DesktopToolError::tool_failed(std::string(no_link_message)));
    auto host = url_host(*link).value_or("");
    if (host_matches_domain(host, video_domains::douyin_web)) {
        // The first modal_id that is not blank wins: "modal_id=&modal_id=42" gives a path ending
        // in "/video/42". Without one, the link goes on to the short-link test.
        for (auto const& [name, value] : url_query_pairs(*link)) {
            auto id = trim_white_space(value);
            if (name == "modal_id" && !id.empty())
                return "https://" + std::string(video_domains::douyin_main_host) + "/video/" + path_segment(id);
        }
    }
    if (is_video_short_link(*link))
        return resolve_video_short_link(context, *link, cookie);
    return link;
}

Result<std::string> resolve_video_short_link(CommandContext const& context, std::string const& link,
    std::optional<std::string> const& cookie)
{
    platform::HttpClient client({
        .timeout = std::chrono::seconds(20),
        .max_redirects = 8,
        .max_body_bytes = 0,
        .connect_to = context.http_connect_to,
    });
    platform::HttpRequest request;
    request.url = link;
    request.headers = {
        { "User-Agent", std::string(video_tool_user_agent) },
        { "Accept-Language", std::string(video_tool_accept_language) },
        { "Accept", std::string(video_tool_accept) },
    };
    if (cookie && !trim_white_space(*cookie).empty())
        request.headers.emplace_back("Cookie", std::string(trim_white_space(*cookie)));
    // The body is never needed: stop at its first byte.
    auto response = TRY(client.send_streaming(request, [](std::string_view) { return false; }));
    // Reached only if send_streaming counts the callback's early stop as success; an error there
    // would leave through TRY, and the redirect target would be lost.
    return response.effective_url;
}

}
