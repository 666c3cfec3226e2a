#include <algorithm>

#include "base/text.hpp"
#include "base/try.hpp"
#include "library/deferred_cleanup.hpp"
#include "library/file_name_index.hpp"
#include "library/history_commands.hpp"
#include "library/history_record.hpp"
#include "library/store.hpp"

namespace tess {

namespace {

constexpr std::int64_t default_list_limit = 200;
constexpr std::int64_t max_list_limit = 500;
constexpr std::size_t max_reserved_bytes = 32 << 20;

constexpr FieldRule list_history_fields[] = {
    { "query", FieldType::text, Presence::optional },
    { "limit", FieldType::i64, Presence::optional },
};
constexpr RecordShape list_history_request { "ListHistoryRequest", list_history_fields };

constexpr FieldRule get_history_fields[] = {
    { "id", FieldType::text },
};
constexpr RecordShape get_history_request { "GetHistoryRequest", get_history_fields };

constexpr FieldRule history_record_input_fields[] = {
    { "id", FieldType::text },
    { "recordKind", FieldType::text, Presence::defaulted },
    { "recordType", FieldType::text },
    { "title", FieldType::text },
    { "titleLocked", FieldType::boolean, Presence::optional },
    { "summary", FieldType::text, Presence::optional },
    { "snapshot", FieldType::json },
    { "status", FieldType::text, Presence::optional },
    { "unread", FieldType::boolean, Presence::optional },
    { "createdAt", FieldType::text, Presence::optional },
    { "updatedAt", FieldType::text, Presence::optional },
};
constexpr RecordShape history_record_input { "HistoryRecordInput", history_record_input_fields };

struct ListQuery {
    std::int64_t limit { default_list_limit };
    std::string search;
};

ListQuery list_query(std::optional<Record> const& request)
{
    ListQuery query;
    if (!request)
        return query;
    if (auto limit = request->optional_integer("limit"))
        query.limit = std::clamp<std::int64_t>(*limit, 1, max_list_limit);
    query.search = ascii_lower(trim_white_space(request->text("query")));
    return query;
}

std::string like_literal(std::string_view text)
{
    std::string literal;
    literal.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            literal += '\\';
        literal += c;
    }
    return literal;
}

// What a list reads of each row and how it writes it.
struct ListShape {
    std::string_view columns;
    Result<void> (*append)(Statement const&, JsonTextBuffer&);
};

constexpr ListShape full_records { history_list_columns, append_history_record_text };
constexpr ListShape light_rows { history_row_columns, append_history_row_text };

// The answer is written as one text straight from the rows; a list of 500
// records of 20 KB each is never held as values.
Result<nlohmann::json> list_records(Database const& database, ListQuery const& query, ListShape shape)
{
    auto const columns = std::string(shape.columns);
    // The newest records' pages are read from a map of the file rather than
    // copied out of the system's cache into SQLite's own: their snapshots
    // are megabytes. A search reads every record, which through a map took
    // half as long again (a fault per page). The size is the most this
    // SQLite maps by default.
    if (query.search.empty())
        TRY(database.execute("PRAGMA mmap_size = 2147418112"));
    Statement statement = TRY(query.search.empty()
            ? database.prepare("SELECT " + columns
                + " FROM records WHERE record_kind = 'creation' ORDER BY updated_at DESC LIMIT ?1")
            : database.prepare("SELECT " + columns
                + " FROM records WHERE record_kind = 'creation' AND (lower(title) LIKE ?1 ESCAPE '\\'"
                  " OR lower(coalesce(summary, '')) LIKE ?1 ESCAPE '\\' OR lower(record_type) LIKE ?1 ESCAPE '\\'"
                  " OR lower(payload_json) LIKE ?1 ESCAPE '\\') ORDER BY updated_at DESC LIMIT ?2"));
    if (query.search.empty()) {
        TRY(statement.bind_integer(1, query.limit));
    } else {
        // The user's text matches itself: "%", "_" and the escape are no patterns.
        TRY(statement.bind_text(1, "%" + like_literal(query.search) + "%"));
        TRY(statement.bind_integer(2, query.limit));
    }
    JsonTextBuffer text;
    text += '[';
    for (std::int64_t count = 0;; ++count) {
        auto has_row = TRY(statement.step());
        if (!has_row)
            break;
        if (count > 0)
            text += ',';
        TRY(shape.append(statement, text));
        // Rows of one library are alike in size: room for all of them at
        // once spares growing the text (and faulting in its pages) again
        // and again. One huge first row does not make a huge guess.
        if (count == 0)
            text.reserve(std::min(text.size() * static_cast<std::size_t>(query.limit) * 5 / 4, max_reserved_bytes));
    }
    text += ']';
    return text.take_value();
}

Result<void> upsert_record(Database const& database, Record const& input, std::string const& now)
{
    auto statement = TRY(database.prepare(
        "INSERT INTO records (id, record_kind, record_type, title, title_locked, summary, payload_json, status,"
        " unread, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"
        " ON CONFLICT(id) DO UPDATE SET record_kind = excluded.record_kind, record_type = excluded.record_type,"
        " title = CASE WHEN records.title_locked = 1 THEN records.title ELSE excluded.title END,"
        " title_locked = CASE WHEN records.title_locked = 1 THEN records.title_locked ELSE excluded.title_locked END,"
        " summary = excluded.summary, payload_json = excluded.payload_json, status = excluded.status,"
        " unread = excluded.unread, updated_at = excluded.updated_at"));
    TRY(statement.bind_text(1, input.text("id")));
    TRY(statement.bind_text(2, input.optional_text("recordKind").value_or("creation")));
    TRY(statement.bind_text(3, input.text("recordType")));
    TRY(statement.bind_text(4, input.text("title")));
    TRY(statement.bind_integer(5, input.boolean("titleLocked") ? 1 : 0));
    TRY(statement.bind_optional_text(6, input.optional_text("summary")));
    auto const payload = value_to_db_json(input.json("snapshot"));
    TRY(statement.bind_text(7, payload));
    TRY(statement.bind_text(8, input.optional_text("status").value_or("idle")));
    TRY(statement.bind_integer(9, input.boolean("unread") ? 1 : 0));
    TRY(statement.bind_text(10, input.optional_text("createdAt").value_or(now)));
    TRY(statement.bind_text(11, input.optional_text("updatedAt").value_or(now)));
    TRY(statement.run());
    return index_saved_record(database, input.text("id"), payload);
}

Result<nlohmann::json> save_record(CommandContext const& context, Record const& input)
{
    struct Saved {
        HistoryRecordRow row;
        CleanupDecision deferred;
    };
    auto database = TRY(open_database(context));
    auto saved = in_write_transaction(database, [&]() -> Result<Saved> {
        TRY(upsert_record(database, input, store_stamp(context)));
        // Saves also carry the indexing of a store made before the file-name
        // index, a bounded step each, so that it is done before most deletes,
        // and then the clean-ups deletes could not decide before it was.
        TRY(index_waiting_records(database));
        auto deferred = TRY(decide_deferred_cleanups(context, database));
        auto row = TRY(get_history_record(database, input.text("id")));
        return Saved { std::move(row), std::move(deferred) };
    });
    auto stored = TRY(std::move(saved));
    finish_deferred_cleanups(context, stored.deferred);
    return history_record_json(stored.row);
}

Result<nlohmann::json> list_history(CommandContext const& context, ListQuery const& query, ListShape shape)
{
    auto database = TRY(open_database(context));
    return list_records(database, query, shape);
}

// A creation record by id, or null when the store holds none.
Result<nlohmann::json> read_creation_record(CommandContext const& context, std::string_view id)
{
    auto database = TRY(open_database(context));
    auto statement = TRY(database.prepare("SELECT " + std::string(history_list_columns)
        + " FROM records WHERE id = ?1 AND record_kind = 'creation'"));
    TRY(statement.bind_text(1, id));
    auto has_row = TRY(statement.step());
    if (!has_row)
        return nlohmann::json();
    JsonTextBuffer text;
    TRY(append_history_record_text(statement, text));
    return text.take_value();
}

}

CommandReply db_list_history(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.optional_record("request", list_history_request));
    return TRY(list_history(context, list_query(request), full_records));
}

CommandReply db_list_history_rows(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.optional_record("request", list_history_request));
    return TRY(list_history(context, list_query(request), light_rows));
}

CommandReply db_get_history(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", get_history_request));
    return TRY(read_creation_record(context, request.text("id")));
}

CommandReply db_upsert_history(CommandArgs const& args, CommandContext const& context)
{
    auto record = TRY(args.record("record", history_record_input));
    return TRY(save_record(context, record));
}

}
