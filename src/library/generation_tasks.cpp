/*
 * Keeps generation tasks in the `generation_tasks` table and reports on those still running. An
 * upsert checks the arguments against a record shape, writes the row, reads it back through the
 * same database handle and answers the stored row as JSON. The running summary is not a pure read:
 * it first fails tasks past the age limit, then counts what is left. Start-up clean-up shares that
 * failing step, but without an age limit. Failures travel up through TRY, so a step that fails
 * stops the ones after it.
 */
#include "library/generation_tasks.hpp"

#include <array>
#include <filesystem>
#include <system_error>

#include "base/time_text.hpp"
#include "base/try.hpp"
#include "library/object_text.hpp"
#include "library/store.hpp"

namespace tess {

namespace {

// The names are the keys upsert_task reads from the record, so a key renamed here must be renamed
// there too. Only id, recordType, stage and status must be given.
constexpr FieldRule generation_task_fields[] = {
    { "id", FieldType::text },
    { "historyId", FieldType::text, Presence::optional },
    { "recordType", FieldType::text },
    { "stage", FieldType::text },
    { "status", FieldType::text },
    { "title", FieldType::text, Presence::optional },
    { "error", FieldType::text, Presence::optional },
    { "metadata", FieldType::json, Presence::optional },
    { "startedAt", FieldType::text, Presence::optional },
    { "finishedAt", FieldType::text, Presence::optional },
};
constexpr RecordShape generation_task_input { "GenerationTaskInput", generation_task_fields };

// Decides whether upsert_task fills in a finish time. The match is exact and case-sensitive; other
// text, such as "running", counts as unfinished.
bool is_finishing_status(std::string_view status)
{
    return status == "failed" || status == "completed" || status == "cancelled";
}

// A history id that names no record is stored as no link: the task's final
// status must be written even when its record was deleted meanwhile, or the
// task would stay "running" and count against the task limits for hours.
Result<void> upsert_task(Database const& database, Record const& input, std::string const& now)
{
    // On a conflict started_at and created_at are left out of the update, so a task keeps the
    // times of its first insert. The other columns are replaced, not merged: an update without a
    // title or error clears the stored one.
    auto statement = TRY(database.prepare(
        "INSERT INTO generation_tasks (id, history_id, record_type, stage, status, title, error, metadata_json,"
        " started_at, finished_at, created_at, updated_at)"
        " VALUES (?1, (SELECT id FROM records WHERE id = ?2), ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)"
        " ON CONFLICT(id) DO UPDATE SET history_id = excluded.history_id, record_type = excluded.record_type,"
        " stage = excluded.stage, status = excluded.status, title = excluded.title, error = excluded.error,"
        " metadata_json = excluded.metadata_json, finished_at = excluded.finished_at,"
        " updated_at = excluded.updated_at"));
    auto const status = input.text("status");
    auto metadata = input.json("metadata");
    // The column gets an object, not the JSON text "null", when there is no metadata.
    if (metadata.is_null())
        metadata = nlohmann::json::object();
    // A finish time from the caller wins over the clock. For example, "completed" without
    // finishedAt is stamped with `now`, while "running" without it stores null, which also clears
    // the finish time of a task that is started again.
    auto finished_at = input.optional_text("finishedAt");
    if (!finished_at && is_finishing_status(status))
        finished_at = now;
    TRY(statement.bind_text(1, input.text("id")));
    TRY(statement.bind_optional_text(2, input.optional_text("historyId")));
    TRY(statement.bind_text(3, input.text("recordType")));
    TRY(statement.bind_text(4, input.text("stage")));
    TRY(statement.bind_text(5, status));
    TRY(statement.bind_optional_text(6, input.optional_text("title")));
    TRY(statement.bind_optional_text(7, input.optional_text("error")));
    TRY(statement.bind_text(8, value_to_db_json(metadata)));
    // The fallback to `now` matters only for a new row, since the update branch leaves started_at
    // alone.
    TRY(statement.bind_text(9, input.optional_text("startedAt").value_or(now)));
    TRY(statement.bind_optional_text(10, finished_at));
    TRY(statement.bind_text(11, now));
    return statement.run();
}

// Looks the column up by name, so the order of the SELECT list is free to change but its names are
// not.
Result<std::string> text_column(Statement const& row, std::string_view name)
{
    auto index = TRY(row.column(name));
    return row.text(index);
}

Result<std::optional<std::string>> optional_text_column(Statement const& row, std::string_view name)
{
    auto index = TRY(row.column(name));
    return row.optional_text(index);
}

// Needs a statement already standing on a row that selects all twelve columns. The nullable ones
// are history_id, title, error and finished_at; the rest are read as required text.
Result<GenerationTaskRow> task_from_row(Statement const& row)
{
    GenerationTaskRow task;
    task.id = TRY(text_column(row, "id"));
    task.history_id = TRY(optional_text_column(row, "history_id"));
    task.record_type = TRY(text_column(row, "record_type"));
    task.stage = TRY(text_column(row, "stage"));
    task.status = TRY(text_column(row, "status"));
    task.title = TRY(optional_text_column(row, "title"));
    task.error = TRY(optional_text_column(row, "error"));
    auto metadata = TRY(text_column(row, "metadata_json"));
    task.metadata = stored_json_text(metadata);
    task.started_at = TRY(text_column(row, "started_at"));
    task.finished_at = TRY(optional_text_column(row, "finished_at"));
    task.created_at = TRY(text_column(row, "created_at"));
    task.updated_at = TRY(text_column(row, "updated_at"));
    return task;
}

// A missing row is an error here, not an empty result, because the caller has just written that
// id.
Result<GenerationTaskRow> read_task(Database const& database, std::string const& id)
{
    auto statement = TRY(database.prepare(
        "SELECT id, history_id, record_type, stage, status, title, error, metadata_json, started_at, finished_at,"
        " created_at, updated_at FROM generation_tasks WHERE id = ?1"));
    TRY(statement.bind_text(1, id));
    auto has_row = TRY(statement.step());
    if (!has_row)
        return std::unexpected(DesktopToolError::io_error("Query returned no rows"));
    return task_from_row(statement);
}

// The answer is read back because the row can differ from the input: the first start and creation
// times survive, and a history link to a deleted record comes back as null.
Result<nlohmann::json> save_task(CommandContext const& context, Record const& input)
{
    auto database = TRY(open_database(context));
    TRY(upsert_task(database, input, store_stamp(context)));
    auto stored = TRY(read_task(database, input.text("id")));
    return generation_task_json(stored);
}

// Ends the running tasks started before `started_before`, when given, or all
// of them; an error the task already carries is kept.
Result<void> fail_running_tasks(Database const& database, CommandContext const& context, std::string_view error,
    std::optional<std::string> const& started_before)
{
    // A null ?3 switches the age test off. Otherwise the times are compared as text, which orders
    // them properly only while both use the same format and zone. The comparison is strict, so a
    // task started exactly at the cutoff keeps running.
    auto statement = TRY(database.prepare(
        "UPDATE generation_tasks SET status = 'failed', error = COALESCE(error, ?2),"
        " finished_at = COALESCE(finished_at, ?1), updated_at = ?1"
        " WHERE status = 'running' AND (?3 IS NULL OR started_at < ?3)"));
    TRY(statement.bind_text(1, store_stamp(context)));
    TRY(statement.bind_text(2, error));
    TRY(statement.bind_optional_text(3, started_before));
    return statement.run();
}

Result<void> end_stale_tasks(Database const& database, CommandContext const& context)
{
    // The limit is 21600 seconds, six hours: at 12:00 UTC the cutoff is 06:00 UTC, and running
    // tasks started before that are failed.
    return fail_running_tasks(database, context, stale_task_error, rfc3339_utc(context.clock.now() - stale_task_limit));
}

Result<RunningTaskSummary> count_running(Database const& database)
{
    RunningTaskSummary summary;
    auto total = TRY(database.prepare("SELECT COUNT(*) FROM generation_tasks WHERE status = 'running'"));
    // COUNT(*) without GROUP BY yields one row even for an empty table, so the result of the step
    // needs no check.
    TRY(total.step());
    summary.total = TRY(total.integer(0));
    auto by_type = TRY(database.prepare(
        "SELECT record_type, COUNT(*) FROM generation_tasks WHERE status = 'running' GROUP BY record_type"));
    // GROUP BY gives each type once, so the count is assigned rather than added. Two tasks of one
    // type and one of another give a total of 3 and counts of 2 and 1; with nothing running the
    // map stays empty.
    while (true) {
        auto has_row = TRY(by_type.step());
        if (!has_row)
            return summary;
        auto type = TRY(by_type.text(0));
        summary.by_type[type] = TRY(by_type.integer(1));
    }
}

Result<nlohmann::json> running_summary(CommandContext const& context)
{
    auto database = TRY(open_database(context));
    // Must come before the count, or tasks past the limit would still be included in it.
    TRY(end_stale_tasks(database, context));
    auto summary = TRY(count_running(database));
    return running_task_summary_json(summary);
}

}

nlohmann::json generation_task_json(GenerationTaskRow const& task)
{
    // An absent text becomes JSON null, so its key is still written.
    auto optional = [](std::optional<std::string> const& text) { return text ? nlohmann::json(*text) : nlohmann::json(); };
    ObjectText text;
    text.add("id", task.id)
        .add("historyId", optional(task.history_id))
        .add("recordType", task.record_type)
        .add("stage", task.stage)
        .add("status", task.status)
        .add("title", optional(task.title))
        .add("error", optional(task.error))
        .add_text("metadata", task.metadata)
        .add("startedAt", task.started_at)
        .add("finishedAt", optional(task.finished_at))
        .add("createdAt", task.created_at)
        .add("updatedAt", task.updated_at);
    return text.value();
}

nlohmann::json running_task_summary_json(RunningTaskSummary const& summary)
{
    // Starting from an object makes an empty summary answer {} rather than null.
    nlohmann::json by_type = nlohmann::json::object();
    for (auto const& [type, count] : summary.by_type)
        by_type[type] = count;
    ObjectText text;
    text.add("total", summary.total).add("byType", by_type);
    return text.value();
}

Result<void> end_interrupted_tasks(CommandContext const& context)
{
    // Without a store there is no task to end. Creating it here (its file,
    // log and schema, each synced) held the page's first requests back, as
    // this runs before the window's loop serves them.
    auto path = TRY(store_path(context));
    std::error_code error;
    // With an error code, exists() also returns false when the check itself fails. Only a clean
    // "not there" returns early; a failed check goes on to open the database.
    if (!std::filesystem::exists(path, error) && !error)
        return {};
    auto database = TRY(open_database(context));
    // No cutoff is passed, so running tasks of whatever age are ended, even one started seconds
    // before the last exit.
    return fail_running_tasks(database, context, interrupted_task_error, std::nullopt);
}

CommandReply db_upsert_generation_task(CommandArgs const& args, CommandContext const& context)
{
    // The task argument is checked against the shape before the database is opened, so a malformed
    // one writes nothing.
    auto input = TRY(args.record("task", generation_task_input));
    return TRY(save_task(context, input));
}

CommandReply db_running_task_summary(CommandArgs const&, CommandContext const& context)
{
    // Takes no arguments, yet may change rows, since stale tasks are ended on the way.
    return TRY(running_summary(context));
}

}
