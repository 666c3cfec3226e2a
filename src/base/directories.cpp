/*
 * Creates a directory path one component at a time from the front, so each parent exists before
 * its child.
 */
#include "base/directories.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "base/try.hpp"

namespace tess {

Result<void> create_dir_all(std::filesystem::path const& path)
{
    std::filesystem::path partial;
    for (auto const& component : path) {
        partial /= component;
        // The root and the empty last component of a path like "a/b/" name nothing to create.
        if (component == "/" || component.empty())
            continue;
        // The data directory and its folders are owner-only (see
        // decisions.md: owner-only-files).
        if (::mkdir(partial.c_str(), 0700) == 0)
            continue;
        // Saved at once, since stat may overwrite errno and the failure to report is mkdir's.
        int error = errno;
        struct stat info;
        if (error == EEXIST && ::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        return std::unexpected(DesktopToolError::io_error_from_errno(error));
    }
    return {};
}

Result<void> create_private_dir(std::filesystem::path const& path)
{
    TRY(create_dir_all(path));
    // mkdir leaves an existing directory's mode alone, so it is set here.
    if (::chmod(path.c_str(), 0700) != 0)
        return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    return {};
}

}
