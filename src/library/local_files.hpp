#pragma once

#include <filesystem>
#include <string>

#include "shell/command_table.hpp"

namespace tess {

// Stores a file the user picked as a new file in the uploads directory.
CommandReply upload_file(CommandArgs const&, CommandContext const&);
// Opens a cached file with the system's default application.
CommandReply open_file(CommandArgs const&, CommandContext const&);

// "file://" followed by the path with each segment percent-encoded.
std::string file_url_from_path(std::filesystem::path const&);

}
