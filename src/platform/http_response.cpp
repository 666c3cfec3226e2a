/*
 * Reads file bodies block by block and looks up response headers.
 */
#include "platform/http_response.hpp"

#include <algorithm>
#include <cerrno>
#include <strings.h>
#include <unistd.h>

namespace tess {

Result<std::string_view> read_block(FileBody const& body, std::uint64_t offset, std::span<char> block)
{
    // With length 100, offset 90 and a 64-byte block, 10 bytes are wanted.
    auto const wanted = std::min<std::uint64_t>(block.size(), body.length - offset);
    while (true) {
        // pread leaves the file position alone, so readers can share the descriptor.
        auto const got = ::pread(body.file->get(), block.data(), wanted, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Reading 0 bytes sets no errno, so an early end is reported as EIO.
        if (got <= 0)
            return std::unexpected(DesktopToolError::io_error_from_errno(got < 0 ? errno : EIO));
        return std::string_view(block.data(), static_cast<std::size_t>(got));
    }
}

std::optional<std::string_view> HttpResponse::header(std::string_view name) const
{
    for (auto const& [key, value] : headers) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    }
    return std::nullopt;
}

}
