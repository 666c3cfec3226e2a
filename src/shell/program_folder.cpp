#include "shell/program_folder.hpp"

namespace tess {

std::filesystem::path const& program_executable()
{
    static std::filesystem::path const executable = [] {
        std::error_code error;
        auto path = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path() : path;
    }();
    return executable;
}

std::filesystem::path const& program_folder()
{
    static std::filesystem::path const folder = program_executable().parent_path();
    return folder;
}

}
