#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "library/object_text.hpp"
#include "library/sqlite_db.hpp"

namespace tess {

// One row of `records` as the store commands answer it.
struct HistoryRecordRow {
    std::string id;
    std::string record_kind;
    std::string record_type;
    std::string title;
    bool title_locked { false };
    std::optional<std::string> summary;
    // The stored snapshot as JSON text ("{}" when it does not parse).
    std::string snapshot;
    std::string status;
    bool unread { false };
    std::string created_at;
    std::string updated_at;
};

// The eleven columns every statement that reads records selects.
inline constexpr std::string_view history_record_columns
    = "id, record_kind, record_type, title, title_locked, summary, payload_json, status, unread, created_at, updated_at";

// The list reads the same columns and SQLite's json_valid of the payload
// after them.
inline constexpr std::string_view history_list_columns
    = "id, record_kind, record_type, title, title_locked, summary, payload_json, status, unread, created_at, updated_at,"
      " json_valid(payload_json)";

// A light row of a list: the columns a list shows, without the snapshot.
inline constexpr std::string_view history_row_columns
    = "id, record_kind, record_type, title, title_locked, summary, status, unread, created_at, updated_at";

// Appends the current row of a statement that selects history_row_columns
// as a JSON object of the ten keys of a record without `snapshot`.
Result<void> append_history_row_text(Statement const&, JsonTextBuffer& out);

// Appends the current row of a statement that selects history_list_columns
// as the JSON text history_record_json writes, straight from SQLite's
// buffers. Columns are checked in record_from_row's order, so the first
// failure is the same.
Result<void> append_history_record_text(Statement const&, JsonTextBuffer& out);

// Maps the current row by column name; the first column that is missing or
// of the wrong type fails.
Result<HistoryRecordRow> record_from_row(Statement const&);

// Every key written, in declared order; dump_json writes it as text.
nlohmann::json history_record_json(HistoryRecordRow const&);

// The row with this id; no row is the io_error "Query returned no rows".
Result<HistoryRecordRow> get_history_record(Database const&, std::string_view id);

}
