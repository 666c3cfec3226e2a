#pragma once

#include <filesystem>

namespace tess {

// The installed program's folder: the directory of the running executable
// (symbolic links resolved), which holds it and its "resources" folder; in a
// build, the build folder. Empty when the kernel does not name the executable. Taken once, at the first call, so
// that it still names the installed folder after an update has moved the
// running program's files aside. Call it early.
std::filesystem::path const& program_folder();

// The running program's executable inside that folder.
std::filesystem::path const& program_executable();

}
