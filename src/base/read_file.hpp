#pragma once

#include <filesystem>
#include <string>

#include "base/desktop_tool_error.hpp"

namespace tess {

// The whole content of a file. A failed system call (a directory, a file
// without read permission) is its io_error, never an exception.
Result<std::string> read_whole_file(std::filesystem::path const&);

}
