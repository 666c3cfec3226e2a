/*
 * Carries out the commands that delete, rename, duplicate and mark as read the rows of the records
 * table, and those that read and set the active history id in app_settings. Each command that
 * takes a request checks it against a declared shape, then calls a helper that opens the database
 * and does the work. Deleting is the involved one: removing the row, deciding which files lose
 * their last user and noting the undecided ones share one write transaction, and files are removed
 * only after it has succeeded.
 */
#include "base/json_text.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "library/asset_cleanup.hpp"
#include "library/deferred_cleanup.hpp"
#include "library/file_name_index.hpp"
#include "library/history_commands.hpp"
#include "library/history_record.hpp"
#include "library/store.hpp"
#include "shell/event_log.hpp"

namespace tess {

namespace {

// In code points. A copy's suffix counts towards it: a title of 78 plus the 3 of the suffix makes
// 81, which is cut to 80.
constexpr std::size_t max_title_code_points = 80;
constexpr std::string_view active_history_key = "active_history_id";

constexpr FieldRule rename_fields[] = {
    { "id", FieldType::text },
    { "title", FieldType::text },
};
constexpr RecordShape rename_history_request { "RenameHistoryRequest", rename_fields };

constexpr FieldRule history_id_fields[] = {
    { "id", FieldType::text },
};
constexpr RecordShape history_id_request { "HistoryIdRequest", history_id_fields };

// snapshot stands in for the stored payload when the row does not exist. remainingSnapshots lists
// snapshots whose files must be kept; its shape is checked in db_delete_history, as a json field
// does not say which kind of value it holds.
constexpr FieldRule delete_fields[] = {
    { "id", FieldType::text },
    { "snapshot", FieldType::json, Presence::optional },
    { "remainingSnapshots", FieldType::json, Presence::optional },
};
constexpr RecordShape delete_history_request { "DeleteHistoryRequest", delete_fields };

constexpr FieldRule active_fields[] = {
    { "id", FieldType::text, Presence::optional },
};
constexpr RecordShape active_history_request { "ActiveHistoryRequest", active_fields };

// As db_json_to_value reads it, except that a whole JSON value nested too
// deep for a tree stands as too_deep_value(): it may name files.
Result<std::optional<nlohmann::json>> stored_snapshot(Database const& database, std::string const& id)
{
    auto statement = TRY(database.prepare("SELECT payload_json FROM records WHERE id = ?1"));
    TRY(statement.bind_text(1, id));
    auto has_row = TRY(statement.step());
    // An empty optional means there is no such row. A row with an unreadable payload gives an
    // empty object instead, so the caller can tell the two apart.
    if (!has_row)
        return std::optional<nlohmann::json> {};
    auto payload = TRY(statement.text(0));
    if (auto value = parse_stored_json_text(payload))
        return std::optional<nlohmann::json>(std::move(*value));
    // Parsing has failed by now, and accept tells why: it checks the syntax without building a
    // value, so text it passes was refused for its depth and not for being broken.
    return std::optional<nlohmann::json>(
        nlohmann::json::accept(payload) ? too_deep_value() : nlohmann::json::object());
}

// Runs a statement whose one parameter, ?1, is the record id. An id that matches no row is not an
// error.
Result<void> run_with_id(Database const& database, std::string_view sql, std::string const& id)
{
    auto statement = TRY(database.prepare(sql));
    TRY(statement.bind_text(1, id));
    return statement.run();
}

// The files to remove once a delete has committed, and why some stay.
struct DeleteCleanup {
    // own holds the decision on the deleted record's files, deferred the one on files left waiting
    // in the database.
    CleanupDecision own;
    CleanupDecision deferred;
};

// Deletes the record and then the cached files that nothing kept refers to. The transaction yields
// decisions only; the disk is touched after it.
Result<void> delete_record(CommandContext const& context, Record const& request)
{
    auto const id = request.text("id");
    auto database = TRY(open_database(context));
    // One transaction: the row, the decision and the files left undecided
    // go together, and no save slips in between.
    auto cleanup = in_write_transaction(database, [&]() -> Result<DeleteCleanup> {
        // Must come before the DELETE, since the payload names the files to decide on.
        auto deleted = TRY(stored_snapshot(database, id));
        TRY(run_with_id(database, "DELETE FROM records WHERE id = ?1", id));
        // The stored payload wins; the request's snapshot serves only for a record that has no
        // row.
        if (!deleted && request.has("snapshot"))
            deleted = request.json("snapshot");
        auto const indexed = TRY(index_waiting_records(database));
        KeptSnapshots kept;
        // Asked for after the row is gone: every stored snapshot is then a kept one.
        kept.texts_naming = [&](std::span<std::string const> names) -> Result<std::optional<std::vector<std::string>>> {
            // While the index is incomplete the question has no reliable answer. Returning no
            // list, as opposed to an empty one, keeps "not known yet" apart from "nobody uses it".
            if (!indexed)
                return std::nullopt;
            return TRY(indexed_snapshots_naming(database, names));
        };
        // A marker in place of the list (too_deep_value()) is one kept snapshot.
        for (auto const& snapshot : request.json("remainingSnapshots"))
            kept.values.push_back(snapshot);
        auto own = TRY(decide_asset_cleanup(context, deleted, kept));
        // Written inside the transaction, so a rollback undoes the deferral together with the
        // delete. It runs before decide_deferred_cleanups, so the waiting files already include
        // these.
        TRY(defer_asset_cleanup(database, own.undecided));
        auto deferred = TRY(decide_deferred_cleanups(context, database));
        return DeleteCleanup { std::move(own), std::move(deferred) };
    });
    // A failed transaction returns here, before any file is removed. That order is essential,
    // because a removed file cannot be rolled back.
    auto decided = TRY(std::move(cleanup));
    remove_cached_files(decided.own.unreferenced);
    if (!decided.own.skipped_because.empty())
        log_event(context, "history.cleanup.skipped", { { "id", id }, { "reason", decided.own.skipped_because } });
    if (!decided.own.undecided.empty())
        log_event(context, "history.cleanup.deferred",
            { { "id", id }, { "files", decided.own.undecided.size() },
                { "reason", "the file-name index is still being built" } });
    finish_deferred_cleanups(context, decided.deferred);
    return {};
}

// Answers false, and changes nothing, when the title is blank after trimming. True means that the
// update ran, not that a row had this id.
Result<bool> rename_record(CommandContext const& context, Record const& request)
{
    auto database = TRY(open_database(context));
    auto const given = request.text("title");
    auto title = take_code_points(trim_white_space(given), max_title_code_points);
    if (title.empty())
        return false;
    // The numbered parameters are bound by number, not by place in the text: the id is ?1 although
    // it comes last.
    auto statement
        = TRY(database.prepare("UPDATE records SET title = ?2, title_locked = 1, updated_at = ?3 WHERE id = ?1"));
    TRY(statement.bind_text(1, request.text("id")));
    TRY(statement.bind_text(2, title));
    TRY(statement.bind_text(3, store_stamp(context)));
    TRY(statement.run());
    return true;
}

// The shared column list keeps the SELECT in step with record_from_row, which reads the row it
// yields.
Result<std::optional<HistoryRecordRow>> find_record(Database const& database, std::string const& id)
{
    auto statement
        = TRY(database.prepare("SELECT " + std::string(history_record_columns) + " FROM records WHERE id = ?1"));
    TRY(statement.bind_text(1, id));
    auto has_row = TRY(statement.step());
    if (!has_row)
        return std::optional<HistoryRecordRow> {};
    auto record = TRY(record_from_row(statement));
    return std::optional<HistoryRecordRow>(std::move(record));
}

// Copies a record under a new id. Kind, type, summary and snapshot come from the source, while
// status, unread and both times start afresh.
Result<nlohmann::json> duplicate_record(CommandContext const& context, std::string const& id)
{
    auto database = TRY(open_database(context));
    auto source = TRY(find_record(database, id));
    // An unknown id answers JSON null and is not an error.
    if (!source)
        return nullptr;
    // One clock reading serves the id and the stamp, and ?7 appears twice in the INSERT, so the
    // copy's created_at and updated_at are equal.
    auto const now = context.clock.now();
    auto const new_id = "history-" + now_id(now);
    auto const stamp = rfc3339_utc(now);
    auto statement = TRY(database.prepare(
        "INSERT INTO records (id, record_kind, record_type, title, title_locked, summary, payload_json, status,"
        " unread, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, 'idle', 0, ?7, ?7)"));
    TRY(statement.bind_text(1, new_id));
    TRY(statement.bind_text(2, source->record_kind));
    TRY(statement.bind_text(3, source->record_type));
    TRY(statement.bind_text(4, take_code_points(source->title + " 副本", max_title_code_points)));
    TRY(statement.bind_optional_text(5, source->summary));
    // Passing through a JSON value means that a payload which is not valid JSON is copied as "{}".
    // The same string is stored and indexed, so the index matches the row.
    auto const payload = value_to_db_json(db_json_to_value(source->snapshot));
    TRY(statement.bind_text(6, payload));
    TRY(statement.bind_text(7, stamp));
    // The insert and its index entry succeed or fail together; otherwise a later delete could miss
    // that this copy still uses a file. The row is read back so that the reply shows what was
    // stored.
    auto written = in_write_transaction(database, [&]() -> Result<HistoryRecordRow> {
        TRY(statement.run());
        TRY(index_saved_record(database, new_id, payload));
        return get_history_record(database, new_id);
    });
    auto copy = TRY(std::move(written));
    return history_record_json(copy);
}

// Leaves updated_at alone, so reading a record does not count as changing it.
Result<void> mark_read(CommandContext const& context, std::string const& id)
{
    auto database = TRY(open_database(context));
    return run_with_id(database, "UPDATE records SET unread = 0 WHERE id = ?1", id);
}

Result<std::string> active_id(CommandContext const& context)
{
    auto database = TRY(open_database(context));
    auto statement = TRY(database.prepare("SELECT value FROM app_settings WHERE key = ?1"));
    TRY(statement.bind_text(1, active_history_key));
    auto has_row = TRY(statement.step());
    // No stored setting reads as an empty string, the state set_active_id leaves after clearing.
    if (!has_row)
        return std::string();
    return statement.text(0);
}

Result<void> set_active_id(CommandContext const& context, std::optional<std::string> const& id)
{
    auto database = TRY(open_database(context));
    auto const stamp = store_stamp(context);
    // An absent or blank id clears the setting by deleting its row. Trimming is used for this test
    // alone.
    if (!id || trim_white_space(*id).empty()) {
        auto statement = TRY(database.prepare("DELETE FROM app_settings WHERE key = ?1"));
        TRY(statement.bind_text(1, active_history_key));
        return statement.run();
    }
    // Stored exactly as given: the page compares it with its own ids.
    auto statement = TRY(database.prepare("INSERT INTO app_settings (key, value, updated_at) VALUES (?1, ?2, ?3)"
                                          " ON CONFLICT(key) DO UPDATE SET value = excluded.value,"
                                          " updated_at = excluded.updated_at"));
    // The conflict clause turns a second INSERT for this key into an update, so the setting keeps
    // a single row.
    TRY(statement.bind_text(1, active_history_key));
    TRY(statement.bind_text(2, *id));
    TRY(statement.bind_text(3, stamp));
    return statement.run();
}

}

CommandReply db_delete_history(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", delete_history_request));
    // Null is let through because looping over it in delete_record visits nothing. Other values
    // that are neither a list nor the too-deep marker are refused before the database is opened.
    if (auto const& remaining = request.json("remainingSnapshots");
        !remaining.is_null() && !remaining.is_array() && !is_too_deep_value(remaining))
        return std::unexpected(CommandRejection::invalid_args("invalid args `request` for command `" + args.command()
            + "`: " + invalid_type_text(remaining, "a sequence")));
    TRY(delete_record(context, request));
    return true;
}

CommandReply db_rename_history(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", rename_history_request));
    return TRY(rename_record(context, request));
}

CommandReply db_duplicate_history(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", history_id_request));
    return TRY(duplicate_record(context, request.text("id")));
}

CommandReply db_mark_history_read(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", history_id_request));
    TRY(mark_read(context, request.text("id")));
    return true;
}

CommandReply db_get_active_history_id(CommandArgs const&, CommandContext const& context)
{
    return TRY(active_id(context));
}

CommandReply db_set_active_history_id(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", active_history_request));
    TRY(set_active_id(context, request.optional_text("id")));
    return true;
}

}
