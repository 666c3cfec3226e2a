#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tess {

// The host of an absolute URL, ASCII-lower-cased; none when the text does
// not parse or names no host.
std::optional<std::string> url_host(std::string_view url);

// The query's name/value pairs in order, form-urlencoded decoding ("+" is a
// space, "%XX" a byte).
std::vector<std::pair<std::string, std::string>> url_query_pairs(std::string_view url);

}
