/*
 * Turns rows of `records` into JSON in two ways. One maps a row by column name to a
 * HistoryRecordRow and then to JSON; the other writes JSON text directly from column positions,
 * which spares lists the copies. Both must give the same keys in the same order, so a change to
 * one belongs in the other and in the header's column lists.
 */
#include "library/history_record.hpp"

#include "base/try.hpp"
#include "library/object_text.hpp"
#include "library/store.hpp"

namespace tess {

namespace {

Result<std::string> text_column(Statement const& row, std::string_view name)
{
    auto index = TRY(row.column(name));
    return row.text(index);
}

// SQLite has no boolean type; the flag is an integer, and a value other than 0 reads as true.
Result<bool> flag_column(Statement const& row, std::string_view name)
{
    auto index = TRY(row.column(name));
    auto value = TRY(row.integer(index));
    return value != 0;
}

}

Result<HistoryRecordRow> record_from_row(Statement const& row)
{
    HistoryRecordRow record;
    // The payload is read ahead of the other columns, which settles the error reported when
    // several are bad. append_history_record_text keeps to the same order.
    auto payload = TRY(text_column(row, "payload_json"));
    record.id = TRY(text_column(row, "id"));
    record.record_kind = TRY(text_column(row, "record_kind"));
    record.record_type = TRY(text_column(row, "record_type"));
    record.title = TRY(text_column(row, "title"));
    record.title_locked = TRY(flag_column(row, "title_locked"));
    auto summary_index = TRY(row.column("summary"));
    record.summary = TRY(row.optional_text(summary_index));
    record.snapshot = stored_json_text(payload);
    record.status = TRY(text_column(row, "status"));
    record.unread = TRY(flag_column(row, "unread"));
    record.created_at = TRY(text_column(row, "created_at"));
    record.updated_at = TRY(text_column(row, "updated_at"));
    return record;
}

// The key names and their order are repeated as literals in append_row_head and append_row_tail,
// and must stay in step with them.
nlohmann::json history_record_json(HistoryRecordRow const& record)
{
    ObjectText text;
    text.add("id", record.id)
        .add("recordKind", record.record_kind)
        .add("recordType", record.record_type)
        .add("title", record.title)
        .add("titleLocked", record.title_locked)
        .add("summary", record.summary ? nlohmann::json(*record.summary) : nlohmann::json())
        .add_text("snapshot", record.snapshot)
        .add("status", record.status)
        .add("unread", record.unread)
        .add("createdAt", record.created_at)
        .add("updatedAt", record.updated_at);
    return text.value();
}

namespace {

// The keys before `snapshot`, from the first six columns of both column lists.
Result<void> append_row_head(Statement const& row, JsonTextBuffer& out)
{
    // The values 0 to 5 are positions in both history_list_columns and history_row_columns.
    // Reordering either list would put values under the wrong keys.
    enum Column { id, record_kind, record_type, title, title_locked, summary };
    // The six columns are read before anything is written, so a bad one leaves `out` as it was.
    // The views point into SQLite's buffers and must be used before the statement steps on.
    auto id_text = TRY(row.text_view(id));
    auto kind_text = TRY(row.text_view(record_kind));
    auto type_text = TRY(row.text_view(record_type));
    auto title_text = TRY(row.text_view(title));
    auto locked = TRY(row.integer(title_locked));
    auto summary_text = TRY(row.optional_text_view(summary));
    out += "{\"id\":";
    append_json_string(out, id_text);
    out += ",\"recordKind\":";
    append_json_string(out, kind_text);
    out += ",\"recordType\":";
    append_json_string(out, type_text);
    out += ",\"title\":";
    append_json_string(out, title_text);
    out += locked != 0 ? ",\"titleLocked\":true,\"summary\":" : ",\"titleLocked\":false,\"summary\":";
    // A null summary is written as null, while an empty one stays an empty string.
    if (summary_text)
        append_json_string(out, *summary_text);
    else
        out += "null";
    return {};
}

// The keys after `snapshot`, from four columns starting at `status`.
Result<void> append_row_tail(Statement const& row, int status, JsonTextBuffer& out)
{
    // The four columns must follow one another: `status` is 7 for full records, reading 7 to 10,
    // and 6 for light rows, reading 6 to 9.
    auto status_text = TRY(row.text_view(status));
    auto unread_flag = TRY(row.integer(status + 1));
    auto created_text = TRY(row.text_view(status + 2));
    auto updated_text = TRY(row.text_view(status + 3));
    out += ",\"status\":";
    append_json_string(out, status_text);
    out += unread_flag != 0 ? ",\"unread\":true,\"createdAt\":" : ",\"unread\":false,\"createdAt\":";
    append_json_string(out, created_text);
    out += ",\"updatedAt\":";
    append_json_string(out, updated_text);
    // Closes the object that append_row_head opened, so the two are called as a pair.
    out += '}';
    return {};
}

}

Result<void> append_history_record_text(Statement const& row, JsonTextBuffer& out)
{
    // Positions in history_list_columns.
    constexpr int payload = 6;
    constexpr int status = 7;
    // The json_valid result follows the eleven record columns, which take positions 0 to 10.
    constexpr int payload_valid = 11;
    // The payload is read first, as record_from_row does, so the first failure is the same.
    auto payload_text = TRY(row.text_view(payload));
    // From here on a failure leaves a half-written object in `out`, so the caller must drop the
    // text on error.
    TRY(append_row_head(row, out));
    auto valid = TRY(row.integer(payload_valid));
    out += ",\"snapshot\":";
    append_stored_json_text(out, payload_text, valid != 0);
    return append_row_tail(row, status, out);
}

Result<void> append_history_row_text(Statement const& row, JsonTextBuffer& out)
{
    // Position in history_row_columns.
    constexpr int status = 6;
    // Without payload_json between summary and status, the tail can follow the head directly.
    TRY(append_row_head(row, out));
    return append_row_tail(row, status, out);
}

// Finds a record of any kind, as the query does not filter on record_kind. The row returned owns
// its strings, so it outlives the statement.
Result<HistoryRecordRow> get_history_record(Database const& database, std::string_view id)
{
    auto statement = TRY(database.prepare("SELECT " + std::string(history_record_columns) + " FROM records WHERE id = ?1"));
    TRY(statement.bind_text(1, id));
    auto has_row = TRY(statement.step());
    if (!has_row)
        return std::unexpected(DesktopToolError::io_error("Query returned no rows"));
    return record_from_row(statement);
}

}
