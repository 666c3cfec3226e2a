#pragma once

#include <string_view>

namespace tess {

// The origin the window loads its page from: the app's own scheme, or in a
// development build the page's development server on loopback. It is the
// one origin the bridge answers and the window's page stays on. CMake picks
// the file that defines it, so a shipped build holds no other origin.
std::string_view page_origin();

// Whether `uri` is a document of `origin`: the origin's text followed by the
// end, "/", "?" or "#", so that a look-alike (":51730", ".evil.example",
// "@evil.example") is another origin.
bool is_in_origin(std::string_view uri, std::string_view origin);

}
