#pragma once

#include <filesystem>
#include <string_view>

#include "base/desktop_tool_error.hpp"
#include "platform/path_resolver.hpp"

namespace tess {

// Written into the data directory once a migration has completed, so that
// files the user (or the cache clean-up) removed later are not brought back.
inline constexpr std::string_view legacy_migration_marker = "legacy-migration-done";

// Copies into the data directory what it lacks of the older installation's
// data (the sibling directory named `legacy_identifier`): the database with
// its write-ahead companions, the device id and the two cache roots. Never
// overwrites and never changes the older directory.
Result<void> migrate_legacy_app_data(platform::PathResolver const&, std::string_view legacy_identifier);

// Copies `source` to `target` unless the source is missing or the target
// exists; the copy appears under its name only once complete.
Result<void> copy_file_if_missing(std::filesystem::path const& source, std::filesystem::path const& target);

// Merges the tree `source` into `target`, adding only missing files.
Result<void> copy_dir_missing(std::filesystem::path const& source, std::filesystem::path const& target);

}
