#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "trends/trend_item.hpp"

namespace tess {

inline constexpr std::string_view untitled_item_title = "未命名资讯";

// Items of an RSS or Atom document, found as tagged spans of text, in
// document order, at most `limit`. The body must be valid UTF-8.
std::vector<TrendItem> parse_xml_feed(std::string_view body, std::size_t limit);

// Items of a JSON feed (JSON Feed, or RSS or Atom rendered as JSON), in the
// feed's order, at most `limit`.
std::vector<TrendItem> parse_json_feed(nlohmann::json const& feed, std::size_t limit);

}
