#pragma once

#include <functional>
#include <string_view>

namespace tess {

// Reading stored JSON texts without building values: the list checks the
// snapshots SQLite's json_valid leaves in doubt, a delete reads the strings
// of the snapshots it indexes or that may keep its files.

// Whether the text is one whole JSON value, as db_json_to_value reads it.
bool is_whole_json_value(std::string_view text);

// Calls `on_string` with every string value (not object keys) of the text,
// in order. False, after any calls made, when the fast reader could not
// read the text whole; the caller then reads it with nlohmann.
bool for_each_json_string(std::string_view text, std::function<void(std::string_view)> const& on_string);

}
