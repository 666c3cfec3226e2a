#include "library/file_name_index.hpp"

#include <set>

#include "base/try.hpp"
#include "library/asset_cleanup.hpp"
#include "library/json_scan.hpp"
#include "library/media_cache.hpp"
#include "library/store.hpp"

namespace tess {

namespace {

// `names` holds each name between slashes ("/a.png/b.mp4/"), which no name
// contains, so one instr() finds a name whole; or any_name for a snapshot
// whose strings could not all be read, which every delete must then see
// (decisions.md: deep-snapshot-cleanup).
constexpr std::string_view any_name = "*";

constexpr std::string_view index_schema = R"sql(
CREATE TABLE IF NOT EXISTS record_file_names (record_id TEXT PRIMARY KEY, names TEXT NOT NULL);
CREATE TRIGGER IF NOT EXISTS record_file_names_on_insert AFTER INSERT ON records BEGIN
  DELETE FROM record_file_names WHERE record_id = new.id;
END;
CREATE TRIGGER IF NOT EXISTS record_file_names_on_update AFTER UPDATE OF id, payload_json ON records BEGIN
  DELETE FROM record_file_names WHERE record_id IN (old.id, new.id);
END;
CREATE TRIGGER IF NOT EXISTS record_file_names_on_delete AFTER DELETE ON records BEGIN
  DELETE FROM record_file_names WHERE record_id = old.id;
END;
)sql";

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

std::string names_text(std::string_view snapshot)
{
    std::set<std::string> names;
    if (for_each_stored_string(snapshot, [&](std::string_view text) { add_names_of(text, names); })
        == StoredStrings::too_deep)
        return std::string(any_name);
    std::string text = "/";
    for (auto const& name : names)
        text += name + "/";
    return text;
}

Result<std::vector<std::string>> unindexed_ids(Database const& database)
{
    // Read from the index of ids alone: scanning the table would read a
    // page of every record.
    auto statement = TRY(database.prepare(
        "SELECT id FROM records WHERE id NOT IN (SELECT record_id FROM record_file_names)"));
    std::vector<std::string> ids;
    while (true) {
        auto has_row = TRY(statement.step());
        if (!has_row)
            return ids;
        auto id = TRY(statement.text(0));
        ids.push_back(std::move(id));
    }
}

Result<void> index_records(Database const& database)
{
    auto ids = TRY(unindexed_ids(database));
    auto read = TRY(database.prepare("SELECT payload_json FROM records WHERE id = ?1"));
    auto insert = TRY(database.prepare("INSERT INTO record_file_names (record_id, names) VALUES (?1, ?2)"));
    for (auto const& id : ids) {
        TRY(read.bind_text(1, id));
        auto has_row = TRY(read.step());
        if (!has_row)
            continue;
        auto payload = TRY(read.text_view(0));
        auto names = names_text(payload);
        TRY(read.reset());
        TRY(insert.bind_text(1, id));
        TRY(insert.bind_text(2, names));
        TRY(insert.run());
        TRY(insert.reset());
    }
    return {};
}

Result<std::vector<std::string>> snapshots_naming(Database const& database, std::span<std::string const> names)
{
    TRY(database.execute(index_schema));
    TRY(index_records(database));
    std::set<std::string> ids;
    auto find = TRY(database.prepare("SELECT record_id FROM record_file_names WHERE names = ?2 OR instr(names, ?1) > 0"));
    for (auto const& name : names) {
        TRY(find.bind_text(1, "/" + name + "/"));
        TRY(find.bind_text(2, any_name));
        while (true) {
            auto has_row = TRY(find.step());
            if (!has_row)
                break;
            auto id = TRY(find.text(0));
            ids.insert(std::move(id));
        }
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

Result<std::vector<std::string>> stored_snapshots_naming(Database const& database, std::span<std::string const> names)
{
    TRY(database.execute("BEGIN IMMEDIATE"));
    auto texts = snapshots_naming(database, names);
    if (!texts) {
        (void)database.execute("ROLLBACK");
        return texts;
    }
    TRY(database.execute("COMMIT"));
    return texts;
}

}
