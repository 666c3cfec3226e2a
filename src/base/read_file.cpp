/*
 * Appends blocks of up to 64 KiB until read reports the end, so the result does not depend on the
 * size fstat states.
 */
#include "base/read_file.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/unique_fd.hpp"

namespace tess {

Result<std::string> read_whole_file(std::filesystem::path const& path)
{
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open())
        return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    int fd = file.get();
    std::string content;
    struct stat info;
    // The size only saves reallocations: the file may grow meanwhile, and a failed fstat is no
    // error.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        content.reserve(static_cast<std::size_t>(info.st_size));
    std::array<char, 1 << 16> buffer;
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A signal arrived before any byte was read, so the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(DesktopToolError::io_error_from_errno(errno));
        if (got == 0)
            return content;
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

}
