/*
 * Derives the shell's file and directory locations from the data directory the context's path
 * resolver reports, passing a failure to resolve or create a directory back to the caller.
 */
#include "shell/app_paths.hpp"

#include "base/try.hpp"

namespace tess {

Result<std::filesystem::path> app_data_dir(CommandContext const& context)
{
    return context.paths.app_data_dir();
}

namespace {

Result<std::filesystem::path> ensure_dir(std::filesystem::path path)
{
    TRY(create_dir_all(path));
    return path;
}

}

Result<std::filesystem::path> uploads_root(CommandContext const& context)
{
    auto base = TRY(app_data_dir(context));
    return ensure_dir(base / "uploads");
}

Result<std::filesystem::path> download_root(CommandContext const& context)
{
    auto base = TRY(app_data_dir(context));
    return ensure_dir(base / "video-tools");
}

Result<std::filesystem::path> device_id_path(CommandContext const& context)
{
    // Only the parent directory is made here, because the answer names a file whose absence the
    // caller must still handle.
    auto base = TRY(app_data_dir(context));
    TRY(create_dir_all(base));
    return base / "device-id.txt";
}

Result<std::filesystem::path> log_path(CommandContext const& context)
{
    auto base = TRY(app_data_dir(context));
    TRY(create_dir_all(base));
    return base / "tessellarium-desktop.log";
}

}
