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

Result<void> append_history_record_text(Statement const& row, JsonTextBuffer& out)
{
    // Positions in history_list_columns.
    enum Column { id, record_kind, record_type, title, title_locked, summary, payload, status, unread, created_at,
        updated_at, payload_valid };
    auto payload_text = TRY(row.text_view(payload));
    auto id_text = TRY(row.text_view(id));
    auto kind_text = TRY(row.text_view(record_kind));
    auto type_text = TRY(row.text_view(record_type));
    auto title_text = TRY(row.text_view(title));
    auto locked = TRY(row.integer(title_locked));
    auto summary_text = TRY(row.optional_text_view(summary));
    auto status_text = TRY(row.text_view(status));
    auto unread_flag = TRY(row.integer(unread));
    auto created_text = TRY(row.text_view(created_at));
    auto updated_text = TRY(row.text_view(updated_at));
    auto valid = TRY(row.integer(payload_valid));

    out += "{\"id\":";
    append_json_string(out, id_text);
    out += ",\"recordKind\":";
    append_json_string(out, kind_text);
    out += ",\"recordType\":";
    append_json_string(out, type_text);
    out += ",\"title\":";
    append_json_string(out, title_text);
    out += locked != 0 ? ",\"titleLocked\":true,\"summary\":" : ",\"titleLocked\":false,\"summary\":";
    if (summary_text)
        append_json_string(out, *summary_text);
    else
        out += "null";
    out += ",\"snapshot\":";
    append_stored_json_text(out, payload_text, valid != 0);
    out += ",\"status\":";
    append_json_string(out, status_text);
    out += unread_flag != 0 ? ",\"unread\":true,\"createdAt\":" : ",\"unread\":false,\"createdAt\":";
    append_json_string(out, created_text);
    out += ",\"updatedAt\":";
    append_json_string(out, updated_text);
    out += '}';
    return {};
}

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
