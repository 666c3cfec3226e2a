/*
 * Chooses, from a video's host, the cookie domains and the yt-dlp header arguments for its
 * platform. Both choices rest on the same suffix test against the constants in video_domains. A
 * host that matches no platform still gets a result: domains built from the host itself, or the
 * general browser headers alone.
 */
#include "video/video_platforms.hpp"

#include "base/url.hpp"

namespace tess {

namespace d = video_domains;

bool host_matches_domain(std::string_view host, std::string_view domain)
{
    if (host == domain)
        return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool host_matches_any(std::string_view host, std::initializer_list<std::string_view> domains)
{
    for (auto domain : domains) {
        if (host_matches_domain(host, domain))
            return true;
    }
    return false;
}

namespace {

std::vector<std::string> dotted_and_plain(std::initializer_list<std::string_view> domains)
{
    std::vector<std::string> list;
    for (auto domain : domains) {
        list.push_back("." + std::string(domain));
        list.emplace_back(domain);
    }
    return list;
}

void append_site(std::vector<std::string>& arguments, std::string_view main_host)
{
    arguments.push_back("--referer");
    arguments.push_back("https://" + std::string(main_host) + "/");
    arguments.push_back("--add-header");
    arguments.push_back("Origin: https://" + std::string(main_host));
}

}

std::vector<std::string> cookie_domains_for_host(std::string_view host)
{
    // An empty host would otherwise reach the last return and give "." and an empty domain.
    if (host.empty())
        return {};
    if (host_matches_any(host, { d::bilibili_web, d::bilibili_short }))
        return dotted_and_plain({ d::bilibili_web, d::bilibili_short });
    if (host_matches_domain(host, d::douyin_web))
        return dotted_and_plain({ d::douyin_web });
    if (host_matches_any(host, { d::xiaohongshu_web, d::xiaohongshu_short, d::xiaohongshu_international }))
        return dotted_and_plain({ d::xiaohongshu_web, d::xiaohongshu_short, d::xiaohongshu_international });
    if (host_matches_domain(host, d::weibo_web))
        return dotted_and_plain({ d::weibo_web });
    // A google.com host also gets YouTube's cookie domains, while the header choice below leaves
    // google.com out.
    if (host_matches_any(host, { d::youtube_web, d::youtube_short, d::youtube_embed, d::google_web }))
        return dotted_and_plain({ d::youtube_web, d::youtube_short, d::youtube_embed, d::google_web });
    std::string_view bare = host;
    while (bare.starts_with("www."))
        bare.remove_prefix(4);
    return { "." + std::string(bare), std::string(host) };
}

void append_yt_dlp_browser_headers(std::vector<std::string>& arguments, std::string_view video_url)
{
    // An option and its value are separate list elements, so each pair has to stay adjacent and in
    // this order.
    arguments.push_back("--user-agent");
    arguments.emplace_back(video_tool_user_agent);
    arguments.push_back("--add-header");
    arguments.push_back("Accept-Language: " + std::string(video_tool_accept_language));
    auto host = url_host(video_url);
    if (!host)
        return;
    // These tests are not exclusive branches, but no host can end in two platforms' domains, so at
    // most one referer and one origin are added.
    if (host_matches_any(*host, { d::bilibili_web, d::bilibili_short }))
        append_site(arguments, d::bilibili_main_host);
    if (host_matches_domain(*host, d::douyin_web)) {
        append_site(arguments, d::douyin_main_host);
        arguments.push_back("--add-header");
        arguments.push_back("Accept: " + std::string(video_tool_accept));
    }
    if (host_matches_any(*host, { d::xiaohongshu_web, d::xiaohongshu_short, d::xiaohongshu_international }))
        append_site(arguments, d::xiaohongshu_main_host);
    if (host_matches_any(*host, { d::youtube_web, d::youtube_short, d::youtube_embed }))
        append_site(arguments, d::youtube_main_host);
}

}
