#pragma once

#include <filesystem>

#include "base/desktop_tool_error.hpp"
#include "base/directories.hpp"
#include "shell/command_context.hpp"

namespace tess {

// Each function resolves the data directory afresh and creates the directory
// it names (with missing parents) before answering; none creates the file.
Result<std::filesystem::path> app_data_dir(CommandContext const&);
Result<std::filesystem::path> uploads_root(CommandContext const&);
Result<std::filesystem::path> download_root(CommandContext const&);
Result<std::filesystem::path> device_id_path(CommandContext const&);
Result<std::filesystem::path> log_path(CommandContext const&);

}
