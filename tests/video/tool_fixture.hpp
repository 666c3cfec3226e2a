/*
 * Puts a shell script, or a link to an installed program, where the code under test looks for its
 * bundled tools. Both ways go through tools_dir, which creates the folder for the running platform
 * when needed.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/path_resolver.hpp"
#include "support/test_context.hpp"

namespace tess::testing {

inline std::filesystem::path tools_dir(TestContext const& test)
{
    auto dir = test.resource_dir() / "bin" / std::string(platform::tools_platform_key());
    std::filesystem::create_directories(dir);
    return dir;
}

// Installs a shell script as the bundled tool `name`.
inline std::filesystem::path install_script_tool(TestContext const& test, std::string const& name,
    std::string_view body)
{
    auto path = tools_dir(test) / name;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it can run.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// Links Debian's real tool as the bundled tool `name`.
inline std::filesystem::path install_real_tool(TestContext const& test, std::string const& name)
{
    auto path = tools_dir(test) / name;
    // Throws if the name is taken, so a tool can be linked once per context.
    std::filesystem::create_symlink("/usr/bin/" + name, path);
    return path;
}

}
