#include "library/file_name_index.hpp"

#include <set>

#include "base/try.hpp"
#include "library/asset_cleanup.hpp"
#include "library/json_scan.hpp"
#include "library/media_cache.hpp"
#include "library/store.hpp"

namespace tess {

namespace {

// Each record with an entry has one row in record_file_names, and one row
// per name in record_file_name_keys, which a delete looks names up in.
// record_file_names.names holds each name between slashes ("/a.png/b.mp4/"),
// the form earlier versions of this program read. A snapshot whose strings
// could not all be read has any_name for its names and its one key, which
// every delete must then see (decisions.md: deep-snapshot-cleanup).
constexpr std::string_view any_name = "*";

// The entries earlier versions made are made again: they have no keys.
constexpr std::string_view index_tables = R"sql(
CREATE TABLE IF NOT EXISTS record_file_names (record_id TEXT PRIMARY KEY, names TEXT NOT NULL);
DELETE FROM record_file_names;
CREATE TABLE record_file_name_keys (name TEXT NOT NULL, record_id TEXT NOT NULL, PRIMARY KEY (name, record_id))
  WITHOUT ROWID;
CREATE INDEX record_file_name_keys_by_record ON record_file_name_keys(record_id);
CREATE TABLE record_file_names_waiting (record_id TEXT PRIMARY KEY);
DROP TRIGGER IF EXISTS record_file_names_on_insert;
DROP TRIGGER IF EXISTS record_file_names_on_update;
DROP TRIGGER IF EXISTS record_file_names_on_delete;
CREATE TRIGGER record_file_names_on_insert AFTER INSERT ON records BEGIN
  DELETE FROM record_file_names WHERE record_id = new.id;
  DELETE FROM record_file_name_keys WHERE record_id = new.id;
  INSERT OR IGNORE INTO record_file_names_waiting (record_id) VALUES (new.id);
END;
CREATE TRIGGER record_file_names_on_update AFTER UPDATE OF id, payload_json ON records BEGIN
  DELETE FROM record_file_names WHERE record_id IN (old.id, new.id);
  DELETE FROM record_file_name_keys WHERE record_id IN (old.id, new.id);
  DELETE FROM record_file_names_waiting WHERE record_id = old.id;
  INSERT OR IGNORE INTO record_file_names_waiting (record_id) VALUES (new.id);
END;
CREATE TRIGGER record_file_names_on_delete AFTER DELETE ON records BEGIN
  DELETE FROM record_file_names WHERE record_id = old.id;
  DELETE FROM record_file_name_keys WHERE record_id = old.id;
  DELETE FROM record_file_names_waiting WHERE record_id = old.id;
END;
INSERT INTO record_file_names_waiting (record_id) SELECT id FROM records;
)sql";

// One step's work: at 20 KB a snapshot, about 10 ms, which leaves a delete
// within its 50 ms with a library of any size.
constexpr std::size_t step_bytes = 2 << 20;
constexpr std::size_t step_records = 512;

void add_name(std::filesystem::path const& path, std::set<std::string>& names)
{
    auto name = PathSet::name(path);
    // A path with a NUL byte names no file.
    if (!name.empty() && name.find('\0') == std::string::npos)
        names.insert(std::move(name));
}

// The names of what a string refers to, in the spellings the clean-up
// compares: the path as written and its canonical form.
void add_names_of(std::string_view text, std::set<std::string>& names)
{
    auto path = local_path_from_media_url(text);
    if (!path)
        return;
    add_name(*path, names);
    std::error_code error;
    auto resolved = std::filesystem::canonical(*path, error);
    if (!error)
        add_name(resolved, names);
}

// The names a snapshot's strings name; any_name alone when they could not all be read.
std::set<std::string> file_names(std::string_view snapshot)
{
    std::set<std::string> names;
    if (for_each_stored_string(snapshot, [&](std::string_view text) { add_names_of(text, names); })
        == StoredStrings::too_deep)
        return { std::string(any_name) };
    return names;
}

std::string names_text(std::set<std::string> const& names)
{
    if (names.contains(std::string(any_name)) && names.size() == 1)
        return std::string(any_name);
    std::string text = "/";
    for (auto const& name : names)
        text += name + "/";
    return text;
}

Result<bool> has_index_tables(Database const& database)
{
    auto statement = TRY(database.prepare(
        "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'record_file_names_waiting'"));
    return statement.step();
}

Result<std::vector<std::string>> waiting_ids(Database const& database, std::int64_t limit)
{
    auto statement = TRY(database.prepare("SELECT record_id FROM record_file_names_waiting LIMIT ?1"));
    TRY(statement.bind_integer(1, limit));
    return statement.first_column_texts();
}

// The statements that write one record's entry.
struct EntryWriter {
    Statement insert;
    Statement clear_keys;
    Statement insert_key;
    Statement unlist;

    static Result<EntryWriter> prepare(Database const& database)
    {
        auto insert
            = TRY(database.prepare("INSERT OR REPLACE INTO record_file_names (record_id, names) VALUES (?1, ?2)"));
        auto clear_keys = TRY(database.prepare("DELETE FROM record_file_name_keys WHERE record_id = ?1"));
        auto insert_key
            = TRY(database.prepare("INSERT OR IGNORE INTO record_file_name_keys (name, record_id) VALUES (?1, ?2)"));
        auto unlist = TRY(database.prepare("DELETE FROM record_file_names_waiting WHERE record_id = ?1"));
        return EntryWriter { std::move(insert), std::move(clear_keys), std::move(insert_key), std::move(unlist) };
    }

    // No names for a record whose row is gone.
    Result<void> write(std::string_view id, std::optional<std::set<std::string>> const& names)
    {
        TRY(clear_keys.bind_text(1, id));
        TRY(clear_keys.run());
        TRY(clear_keys.reset());
        if (names) {
            TRY(insert.bind_text(1, id));
            TRY(insert.bind_text(2, names_text(*names)));
            TRY(insert.run());
            TRY(insert.reset());
            for (auto const& name : *names) {
                TRY(insert_key.bind_text(1, name));
                TRY(insert_key.bind_text(2, id));
                TRY(insert_key.run());
                TRY(insert_key.reset());
            }
        }
        TRY(unlist.bind_text(1, id));
        TRY(unlist.run());
        return unlist.reset();
    }
};

}

Result<void> prepare_file_name_index(Database const& database)
{
    auto ready = TRY(has_index_tables(database));
    if (ready)
        return {};
    return in_write_transaction(database, [&]() -> Result<void> {
        // Another connection may have made them meanwhile.
        auto made = TRY(has_index_tables(database));
        if (made)
            return {};
        return database.execute(index_tables);
    });
}

Result<void> index_saved_record(Database const& database, std::string_view id, std::string_view payload)
{
    auto writer = TRY(EntryWriter::prepare(database));
    return writer.write(id, file_names(payload));
}

Result<bool> index_waiting_records(Database const& database)
{
    auto ids = TRY(waiting_ids(database, static_cast<std::int64_t>(step_records) + 1));
    auto writer = TRY(EntryWriter::prepare(database));
    auto read = TRY(database.prepare("SELECT payload_json FROM records WHERE id = ?1"));
    std::size_t bytes = 0;
    std::size_t indexed = 0;
    for (auto const& id : ids) {
        if (indexed == step_records || bytes >= step_bytes)
            return false;
        TRY(read.bind_text(1, id));
        auto has_row = TRY(read.step());
        std::optional<std::set<std::string>> names;
        if (has_row) {
            auto payload = TRY(read.text_view(0));
            bytes += payload.size();
            names = file_names(payload);
        }
        TRY(read.reset());
        TRY(writer.write(id, names));
        ++indexed;
    }
    return true;
}

Result<bool> records_wait(Database const& database)
{
    auto statement = TRY(database.prepare("SELECT 1 FROM record_file_names_waiting LIMIT 1"));
    return statement.step();
}

Result<std::vector<std::string>> indexed_snapshots_naming(Database const& database, std::span<std::string const> names)
{
    std::set<std::string> wanted(names.begin(), names.end());
    wanted.insert(std::string(any_name));
    auto find = TRY(database.prepare("SELECT record_id FROM record_file_name_keys WHERE name = ?1"));
    std::set<std::string> ids;
    for (auto const& name : wanted) {
        TRY(find.bind_text(1, name));
        auto found = TRY(find.first_column_texts());
        ids.insert(std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        TRY(find.reset());
    }
    auto read = TRY(database.prepare("SELECT payload_json FROM records WHERE id = ?1"));
    std::vector<std::string> texts;
    for (auto const& id : ids) {
        TRY(read.bind_text(1, id));
        auto has_row = TRY(read.step());
        if (has_row) {
            auto payload = TRY(read.text(0));
            texts.push_back(std::move(payload));
        }
        TRY(read.reset());
    }
    return texts;
}

}
