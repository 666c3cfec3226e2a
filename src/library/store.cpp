#include "library/store.hpp"

#include "base/json_text.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "library/file_name_index.hpp"
#include "shell/app_paths.hpp"

namespace tess {

namespace {

// idx_records_list_rows holds every column of a list's light rows: the list
// reads the index alone. The columns stored after a record's snapshot in the
// table sit behind its overflow pages, which a list of 500 would otherwise
// read through (megabytes, on every call of a fresh connection).
constexpr std::string_view schema = R"sql(
CREATE TABLE IF NOT EXISTS records (
  id TEXT PRIMARY KEY,
  record_kind TEXT NOT NULL DEFAULT 'creation',
  record_type TEXT NOT NULL,
  title TEXT NOT NULL,
  title_locked INTEGER NOT NULL DEFAULT 0,
  summary TEXT,
  payload_json TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'idle',
  unread INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_records_kind_updated ON records(record_kind, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_records_type_updated ON records(record_type, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_records_unread ON records(unread, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_records_list_rows
  ON records(record_kind, updated_at DESC, id, record_type, title, title_locked, summary, status, unread, created_at);
CREATE TABLE IF NOT EXISTS generation_tasks (
  id TEXT PRIMARY KEY,
  history_id TEXT,
  record_type TEXT NOT NULL,
  stage TEXT NOT NULL,
  status TEXT NOT NULL,
  title TEXT,
  error TEXT,
  metadata_json TEXT NOT NULL DEFAULT '{}',
  started_at TEXT NOT NULL,
  finished_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY(history_id) REFERENCES records(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_generation_tasks_status ON generation_tasks(status, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_generation_tasks_history ON generation_tasks(history_id, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_generation_tasks_type_status ON generation_tasks(record_type, status);
CREATE TABLE IF NOT EXISTS app_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS pending_file_cleanups (path TEXT PRIMARY KEY) WITHOUT ROWID;
)sql";

}

Result<std::filesystem::path> store_path(CommandContext const& context)
{
    return TRY(app_data_dir(context)) / "tessellarium.sqlite3";
}

Result<Database> open_database(CommandContext const& context)
{
    auto path = TRY(store_path(context));
    TRY(create_dir_all(path.parent_path()));
    auto database = TRY(Database::open(path));
    sqlite3_extended_result_codes(database.handle(), 1);
    sqlite3_busy_timeout(database.handle(), static_cast<int>(context.store_busy_timeout.count()));
    // Every command opens and closes its own connection. Keeping the log
    // file (emptied at each close) spares creating and deleting it on every
    // call, which measured as most of a save's time on ext4.
    int persist_wal = 1;
    sqlite3_file_control(database.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist_wal);
    // The pragma answers the resulting mode as a row, which is not needed.
    TRY(database.execute("PRAGMA journal_mode = WAL"));
    TRY(database.execute("PRAGMA journal_size_limit = 0"));
    TRY(database.execute("PRAGMA foreign_keys = ON"));
    TRY(database.execute(schema));
    TRY(prepare_file_name_index(database));
    return database;
}

std::string store_stamp(CommandContext const& context)
{
    return rfc3339_utc(context.clock.now());
}

std::string value_to_db_json(nlohmann::json const& value)
{
    return dump_json(value);
}

nlohmann::json db_json_to_value(std::string_view text)
{
    auto value = parse_stored_json_text(text);
    if (!value)
        return nlohmann::json::object();
    return std::move(*value);
}

}
