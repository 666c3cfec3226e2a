#pragma once

#include <httplib.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace tess::testing {

// What the bomb inflates to: spaces, compressed twice into a few hundred bytes.
inline constexpr std::size_t gzip_bomb_inflated_bytes = 128u << 20;

// Answers the bomb with the header that makes a client inflate both layers.
inline void answer_gzip_bomb(httplib::Response& response, int status)
{
    std::ifstream file(TESS_FIXTURES_DIR "/gateway/spaces-128m.gz.gz", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    response.status = status;
    response.set_header("Content-Encoding", "gzip, gzip");
    // A type the server would not compress once more.
    response.set_content(bytes.str(), "application/octet-stream");
}

}
