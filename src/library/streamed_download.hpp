#pragma once

#include <cstdint>
#include <string>

#include "base/desktop_tool_error.hpp"
#include "base/exclusive_file.hpp"
#include "platform/http_client.hpp"

namespace tess {

struct StreamedDownload {
    platform::HttpResponse response;
    std::uint64_t byte_count { 0 };
    // The body went past the cap; the file holds only what came before.
    bool too_large { false };
    std::string first_bytes;
};

// Streams the body of a GET into `file` and stops once it passes
// `max_bytes`. A status outside 2xx and a failed write are errors; the caller
// decides what a body over the cap means.
Result<StreamedDownload> stream_into_file(platform::HttpClient const&, std::string const& url, NewFile& file,
    std::uint64_t max_bytes, std::size_t keep_first_bytes = 0);

}
