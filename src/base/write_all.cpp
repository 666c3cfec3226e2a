/*
 * Hands a buffer to a file descriptor in a loop until nothing is left or a write fails.
 */
#include "base/write_all.hpp"

#include <cerrno>
#include <unistd.h>

namespace tess {

Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal came before any byte was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return std::unexpected(DesktopToolError::io_error_from_errno(errno));
        }
        if (written == 0)
            return std::unexpected(DesktopToolError::io_error("failed to write whole buffer"));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}
