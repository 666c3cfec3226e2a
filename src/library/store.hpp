#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "library/sqlite_db.hpp"
#include "shell/command_context.hpp"

namespace tess {

// "tessellarium.sqlite3" in the data directory.
Result<std::filesystem::path> store_path(CommandContext const&);

// Opens the store file (created when missing) in WAL mode with foreign keys
// on, and applies the schema. Each store command call opens its own
// connection.
Result<Database> open_database(CommandContext const&);

// The current UTC time as a store time stamp.
std::string store_stamp(CommandContext const&);

// Compact JSON with object keys in ascending byte order at every level.
std::string value_to_db_json(nlohmann::json const&);
// The parsed value, or an empty object for a text that is not one whole
// JSON value.
nlohmann::json db_json_to_value(std::string_view text);

}
