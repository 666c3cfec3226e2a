#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tess {

// An answer of one of the shell's own protocols, independent of the web view
// or server that carries it.
struct HttpResponse {
    int status { 200 };
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (compared without case), if any.
    std::optional<std::string_view> header(std::string_view name) const;
};

}
