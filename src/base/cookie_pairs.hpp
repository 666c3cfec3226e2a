#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

struct CookiePair {
    std::string name;
    std::string value;
    bool operator==(CookiePair const&) const = default;
};

// Reads a cookie text in any form a browser gives it (a Netscape cookie
// file, a JSON export, a Cookie header) into name/value pairs. An unusable
// text gives no pairs.
std::vector<CookiePair> cookie_pairs(std::string_view text);

bool looks_like_netscape_cookie_file(std::string_view text);

}
