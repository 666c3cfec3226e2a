#pragma once

#include <filesystem>

#include "shell/desktop_tool_error.hpp"

namespace tess {

// The folder of the running program's real executable (symbolic links
// resolved): the build folder, or the installed program's folder that an
// update replaces. The program's resources are in its "resources" folder.
Result<std::filesystem::path> program_folder();

}
