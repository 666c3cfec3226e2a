#pragma once

#include <filesystem>

#include "shell/command_context.hpp"
#include "base/desktop_tool_error.hpp"

namespace tess {

// Each function resolves the data directory afresh and creates the directory
// it names (with missing parents) before answering; none creates the file.
Result<std::filesystem::path> app_data_dir(CommandContext const&);
Result<std::filesystem::path> uploads_root(CommandContext const&);
Result<std::filesystem::path> download_root(CommandContext const&);
Result<std::filesystem::path> device_id_path(CommandContext const&);
Result<std::filesystem::path> log_path(CommandContext const&);

// mkdir -p where an existing directory counts as success and anything else
// in the way fails with the system's text (e.g. "File exists (os error 17)").
// Directories are created owner-only.
Result<void> create_dir_all(std::filesystem::path const&);

// Like create_dir_all, and the directory itself becomes owner-only (0700)
// also when it already existed with another mode.
Result<void> create_private_dir(std::filesystem::path const&);

}
