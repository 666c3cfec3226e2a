#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "library/sqlite_db.hpp"
#include "shell/desktop_tool_error.hpp"

namespace tess {

// One row of `records` as the store commands answer it.
struct HistoryRecordRow {
    std::string id;
    std::string record_kind;
    std::string record_type;
    std::string title;
    bool title_locked { false };
    std::optional<std::string> summary;
    nlohmann::json snapshot;
    std::string status;
    bool unread { false };
    std::string created_at;
    std::string updated_at;
};

// The eleven columns every statement that reads records selects.
inline constexpr std::string_view history_record_columns
    = "id, record_kind, record_type, title, title_locked, summary, payload_json, status, unread, created_at, updated_at";

// Maps the current row by column name; the first column that is missing or
// of the wrong type fails.
Result<HistoryRecordRow> record_from_row(Statement const&);

// Every key written, in declared order where the JSON type keeps order
// (nlohmann::ordered_json).
template<typename Json = nlohmann::json>
Json history_record_json(HistoryRecordRow record)
{
    Json json = Json::object();
    json["id"] = std::move(record.id);
    json["recordKind"] = std::move(record.record_kind);
    json["recordType"] = std::move(record.record_type);
    json["title"] = std::move(record.title);
    json["titleLocked"] = record.title_locked;
    json["summary"] = record.summary ? Json(std::move(*record.summary)) : Json();
    json["snapshot"] = Json(std::move(record.snapshot));
    json["status"] = std::move(record.status);
    json["unread"] = record.unread;
    json["createdAt"] = std::move(record.created_at);
    json["updatedAt"] = std::move(record.updated_at);
    return json;
}

// The row with this id; no row is the io_error "Query returned no rows".
Result<HistoryRecordRow> get_history_record(Database const&, std::string_view id);

}
