#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "trends/trend_item.hpp"

namespace tess {

// Where the four platforms' hot lists live. The program uses the public
// HTTPS origins; tests point them at loopback servers.
struct PlatformOrigins {
    std::string weibo_site;
    std::string weibo_search;
    std::string douyin_site;
    std::string xiaohongshu_api;
    std::string xiaohongshu_site;
    std::string bilibili_api;
    std::string bilibili_site;
};

PlatformOrigins public_platform_origins();

// application/x-www-form-urlencoded bytes of UTF-8 text: letters, digits
// and "*-._" kept, space as "+", every other byte as "%XX".
std::string form_urlencode(std::string_view);

// One element of a platform's list (with its 0-based index) as an item, or
// none when the element has no title.
std::optional<TrendItem> weibo_item(nlohmann::json const&, std::size_t index, PlatformOrigins const&);
std::optional<TrendItem> douyin_item(nlohmann::json const&, std::size_t index, PlatformOrigins const&);
std::optional<TrendItem> xiaohongshu_item(nlohmann::json const&, std::size_t index, PlatformOrigins const&);
std::optional<TrendItem> bilibili_item(nlohmann::json const&, std::size_t index, PlatformOrigins const&);

}
