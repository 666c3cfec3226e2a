#include "shell/program_folder.hpp"

namespace tess {

Result<std::filesystem::path> program_folder()
{
    // The kernel's link names the executable itself, whatever link or
    // relative path the program was started through.
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::unexpected(DesktopToolError::io_error_from_errno(error.value()));
    return executable.parent_path();
}

}
