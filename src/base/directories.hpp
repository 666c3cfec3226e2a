#pragma once

#include <filesystem>

#include "base/desktop_tool_error.hpp"

namespace tess {

// mkdir -p where an existing directory counts as success and anything else
// in the way fails with the system's text (e.g. "File exists (os error 17)").
// Directories are created owner-only.
Result<void> create_dir_all(std::filesystem::path const&);

// Like create_dir_all, and the directory itself becomes owner-only (0700)
// also when it already existed with another mode.
Result<void> create_private_dir(std::filesystem::path const&);

}
