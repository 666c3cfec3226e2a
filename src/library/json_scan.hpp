#pragma once

#include <functional>
#include <string_view>

namespace tess {

// Reading stored JSON texts without building values: the list checks the
// snapshots SQLite's json_valid leaves in doubt, a delete reads the strings
// of the snapshots it indexes or that may keep its files.

// Whether the text is one whole JSON value, as db_json_to_value reads it.
bool is_whole_json_value(std::string_view text);

enum class StoredStrings {
    read,
    // A whole JSON value that neither the fast reader nor a tree can hold
    // (decisions.md: json-depth): some of its strings may not have been seen.
    too_deep,
};

// Calls `on_string` with every string value (not object keys) of a stored
// text, at any depth. A text that is not one whole JSON value has none, as
// db_json_to_value reads it as an empty object. A string may be seen twice.
StoredStrings for_each_stored_string(std::string_view text, std::function<void(std::string_view)> const& on_string);

}
