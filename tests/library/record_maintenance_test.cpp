/*
 * Runs the history commands (delete, rename, duplicate, mark read, active id) by name through
 * ClockedContext::invoke and checks the answer, the SQLite rows seen through RawStore, the event
 * log and the files left on disk. The larger part is about deletes: a record's cached file may go
 * only when no other record names it, and that is looked up in a file-name index which saves and
 * deletes fill a step at a time. So the order of saves, deletes and raw writes inside a test is
 * part of what it tests. Every test makes its own context, and the table-driven delete tests make
 * one per case, so no state passes between them. Raw writes stand in for older stores and for
 * other programs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/text.hpp"
#include "library_context.hpp"

namespace tess {

using testing::ClockedContext;
using testing::RawStore;

namespace {

// Saving again under the same id replaces that record's title and snapshot, which the tests use to
// change a record. The snapshot may be any JSON value: callers here also pass null and the number
// 1.
nlohmann::json save_args(std::string const& id, std::string const& title, nlohmann::json snapshot)
{
    return { { "record", { { "id", id }, { "recordType", "image" }, { "title", title }, { "snapshot", snapshot } } } };
}

std::filesystem::path cached_file(ClockedContext const& test, std::string const& name)
{
    return testing::write_cached_file(test.data_dir(), name);
}

// `inner` inside `levels` arrays.
nlohmann::json nested(std::size_t levels, nlohmann::json inner)
{
    // nested(2, 1) wraps 1 into [1] and then [[1]]; zero levels return `inner` as it came.
    // json::array states the wrap outright, since bare braces around a single json value can be
    // taken as a copy instead of a one-element array. The move avoids copying the whole tree at
    // every level.
    for (std::size_t level = 0; level < levels; ++level)
        inner = nlohmann::json::array({ std::move(inner) });
    return inner;
}

// The data of every `event` line in the event log.
std::vector<nlohmann::json> logged_events(ClockedContext const& test, std::string_view event)
{
    std::vector<nlohmann::json> found;
    std::istringstream log(testing::read_file(test.data_dir() / "tessellarium-desktop.log"));
    for (std::string line; std::getline(log, line);) {
        // Each line of the log must be a JSON value of its own; parse throws on anything else and
        // so fails the test. An entry without an "event" key compares as null and is passed over.
        auto entry = nlohmann::json::parse(line);
        if (entry["event"] == event)
            found.push_back(entry["data"]);
    }
    // The entries keep the order of the log, so a comparison with a whole vector checks their
    // number and order too.
    return found;
}

// A store written before the file-name index existed, its records named
// "old-1" to "old-<records>", each naming a file outside the cache.
void write_store_before_the_index(std::filesystem::path const& data, int records)
{
    std::filesystem::create_directories(data);
    RawStore raw(data);
    // CREATE TABLE has no IF NOT EXISTS, so this must run before any command has made the store.
    // The recursive query counts from 1 up to `records`; its first row is unconditional, so even 0
    // would insert "old-1". ASSERT_EQ returns from this helper only, not from the test that called
    // it.
    ASSERT_EQ(raw.execute("CREATE TABLE records (id TEXT PRIMARY KEY, record_kind TEXT NOT NULL DEFAULT 'creation',"
                          " record_type TEXT NOT NULL, title TEXT NOT NULL, title_locked INTEGER NOT NULL DEFAULT 0,"
                          " summary TEXT, payload_json TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'idle',"
                          " unread INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                  + std::to_string(records)
                  + ") INSERT INTO records (id, record_type, title, payload_json, created_at, updated_at)"
                    " SELECT 'old-' || i, 'image', 'Old', '{\"imageUrl\":\"/elsewhere/old-' || i || '.png\"}',"
                    " '2026-01-01', '2026-01-01' FROM n"),
        SQLITE_OK);
}

int count_of(std::filesystem::path const& data, std::string const& table)
{
    // The text goes in directly after FROM, so a caller may add a condition, as "records WHERE id
    // = 'doomed'" does. atoi reads text without a leading number as 0, so a count of 0 does not
    // prove that the table exists.
    return std::atoi(RawStore(data).query_text("SELECT count(*) FROM " + table).c_str());
}

// Saves a record naming no file until no record waits for the index.
void save_until_indexed(ClockedContext const& test)
{
    // Each save moves the index on by a step, and reusing the id "pusher" keeps the library from
    // growing meanwhile. The limit of 1000 ends the loop if the index makes no progress.
    for (int save = 0; save < 1000 && count_of(test.data_dir(), "record_file_names_waiting") > 0; ++save)
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("pusher", "P", { { "text", "none" } })));
    // Tells a finished index from a loop that ran into its limit.
    ASSERT_EQ(count_of(test.data_dir(), "record_file_names_waiting"), 0);
}

}

// Four files, and only a.png may go. The keeper record names shared.png, a kept snapshot in the
// request names mirror.png, and b.png is named by the request's snapshot but not by the stored
// one.
TEST(RecordMaintenance, DeleteRemovesOnlyFilesNoOtherRecordNeeds)
{
    ClockedContext test;
    auto only_mine = cached_file(test, "a.png");
    auto shared = cached_file(test, "shared.png");
    auto from_request = cached_file(test, "b.png");
    auto mirror_only = cached_file(test, "mirror.png");
    ASSERT_TRUE(test.invoke("db_upsert_history",
        save_args("doomed", "D", { { "imageUrl", only_mine.string() }, { "coverUrl", shared.string() },
                                     { "x", { { "path", mirror_only.string() } } } })));
    // Another kind of record protects the file as well as a creation does.
    ASSERT_TRUE(test.invoke("db_upsert_history",
        { { "record", { { "id", "keeper" }, { "recordKind", "trends" }, { "recordType", "image" }, { "title", "K" },
                          { "snapshot", { { "url", "file://" + shared.string() } } } } } }));
    // Ties a task to the record, so that the delete has a link to clear.
    ASSERT_TRUE(test.invoke("db_upsert_generation_task",
        { { "task", { { "id", "t1" }, { "historyId", "doomed" }, { "recordType", "image" }, { "stage", "outline" },
                        { "status", "running" } } } }));
    ASSERT_TRUE(test.invoke("db_set_active_history_id", { { "request", { { "id", "doomed" } } } }));

    // The null and the 5 among the kept snapshots name no file and must not make the delete fail;
    // the object after them must still be searched, down to its nested imagePath.
    auto deleted = test.invoke("db_delete_history",
        { { "request", { { "id", "doomed" }, { "snapshot", { { "imageUrl", from_request.string() } } },
                           { "remainingSnapshots", { nullptr, 5, { { "p", { { "imagePath", mirror_only.string() } } } } } } } } });
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(*deleted, true);
    EXPECT_FALSE(std::filesystem::exists(only_mine));
    EXPECT_TRUE(std::filesystem::exists(shared));
    EXPECT_TRUE(std::filesystem::exists(from_request)); // the stored snapshot wins over the request's
    EXPECT_TRUE(std::filesystem::exists(mirror_only));

    RawStore raw(test.data_dir());
    EXPECT_EQ(raw.query_text("SELECT count(*) FROM records WHERE id = 'doomed'"), "0");
    // The task outlives its record and loses only the link. coalesce turns SQL NULL into text that
    // can be compared.
    EXPECT_EQ(raw.query_text("SELECT coalesce(history_id, 'NULL') FROM generation_tasks"), "NULL");
    // The delete leaves the active id alone, even though it now names a record that is gone.
    EXPECT_EQ(*test.invoke("db_get_active_history_id"), "doomed");
}

TEST(RecordMaintenance, DeleteKeepsEveryFileAnotherRecordNamesInAnySpelling)
{
    // A delete reads only the snapshots that name one of its files; each row
    // is a reference that must still be found, whenever it was written.
    enum class Written { before_index, after_index, by_another_program };
    // `keeper` builds the other record's snapshot from the file and the data directory, because
    // each spelling needs one or both. `written` says when and by whom that snapshot is stored,
    // and `kept` whether the file must outlive the delete of "doomed".
    struct Case {
        std::string_view name;
        std::function<nlohmann::json(std::filesystem::path const& file, std::filesystem::path const& data)> keeper;
        Written written;
        bool kept;
    };
    auto const asset = [](std::filesystem::path const& path) {
        std::string encoded = "asset://localhost/";
        for (char c : path.string())
            encoded += c == '/' ? std::string("%2F") : std::string(1, c);
        return encoded;
    };
    using Path = std::filesystem::path;
    Case const cases[] = {
        { "no other record", [](Path const&, Path const&) { return nlohmann::json::object(); }, Written::before_index, false },
        { "same path", [](Path const& f, Path const&) { return nlohmann::json { { "imageUrl", f.string() } }; },
            Written::before_index, true },
        { "file URL", [](Path const& f, Path const&) { return nlohmann::json { { "url", "file://" + f.string() } }; },
            Written::before_index, true },
        { "asset URL", [&](Path const& f, Path const&) { return nlohmann::json { { "src", asset(f) } }; },
            Written::before_index, true },
        { "array element", [](Path const& f, Path const&) { return nlohmann::json { { "inputImages", { f.string() } } }; },
            Written::before_index, true },
        { "doubled slashes and dots", [](Path const& f, Path const& d) {
             // operator/ joins paths without normalizing them, so the doubled slash and the dot
             // reach the stored text.
             return nlohmann::json { { "thumbnail", (d / "uploads//./" / f.filename()).string() } }; },
            Written::before_index, true },
        { "through ..", [](Path const& f, Path const& d) {
             // The "sub" directory is really created below, so this path also resolves on disk and
             // not just as text.
             return nlohmann::json { { "p", { { "path", (d / "uploads" / "sub" / ".." / f.filename()).string() } } } }; },
            Written::before_index, true },
        { "through a linked directory", [](Path const& f, Path const& d) {
             return nlohmann::json { { "path", (d / "linked-uploads" / f.filename()).string() } }; },
            Written::before_index, true },
        { "through a link of another name", [](Path const&, Path const& d) {
             // The last part of this reference is alias.png, not shared.png, so comparing names as
             // written would miss it; the link has to be followed.
             return nlohmann::json { { "path", (d / "uploads" / "alias.png").string() } }; },
            Written::before_index, true },
        { "same name in another folder", [](Path const& f, Path const& d) {
             // The counterpart of the rows above: the name is the same but the path is another
             // one, so an equal name alone must not keep the file.
             return nlohmann::json { { "path", (d / "video-tools" / f.filename()).string() } }; },
            Written::before_index, false },
        { "saved after the index was made", [](Path const& f, Path const&) {
             return nlohmann::json { { "imageUrl", f.string() } }; },
            Written::after_index, true },
        { "written by another program", [](Path const& f, Path const&) {
             return nlohmann::json { { "imageUrl", f.string() } }; },
            Written::by_another_program, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new context per case starts with an empty store, so the index is not yet made when the
        // "before_index" keeper is saved.
        ClockedContext test;
        auto const data = test.data_dir();
        auto file = cached_file(test, "shared.png");
        cached_file(test, "warm-up.png");
        std::filesystem::create_directories(data / "uploads" / "sub");
        std::filesystem::create_directories(data / "video-tools");
        // Both links are made before any record is saved, so the linked spellings resolve from the
        // start.
        std::filesystem::create_directory_symlink(data / "uploads", data / "linked-uploads");
        std::filesystem::create_symlink(file, data / "uploads" / "alias.png");

        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("doomed", "D", { { "imageUrl", file.string() } })));
        // The keeper starts without a reference in every case. In the two later modes the index
        // has thus already met this record as naming nothing, and must notice that it changed.
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("keeper", "K", { { "other", "text" } })));
        if (c.written == Written::before_index) {
            ASSERT_TRUE(test.invoke("db_upsert_history", save_args("keeper", "K", c.keeper(file, data))));
        }
        // The first delete that finds a cached file makes the index.
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("warm-up", "W", { { "imageUrl", (data / "uploads" / "warm-up.png").string() } })));
        ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "warm-up" } } } }));
        // If the warm-up file were still there, the index would not have been put to use, and the
        // later modes would not test what they claim to.
        ASSERT_FALSE(std::filesystem::exists(data / "uploads" / "warm-up.png"));
        if (c.written == Written::after_index) {
            ASSERT_TRUE(test.invoke("db_upsert_history", save_args("keeper", "K", c.keeper(file, data))));
        }
        if (c.written == Written::by_another_program) {
            RawStore raw(data);
            // This goes around the save command, so nothing in that command can tell the index
            // about the new reference. The JSON sits inside a single-quoted SQL literal and
            // therefore must not contain a single quote.
            ASSERT_EQ(raw.execute("UPDATE records SET payload_json = '" + dump_json(c.keeper(file, data))
                          + "' WHERE id = 'keeper'"),
                SQLITE_OK);
        }

        ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "doomed" } } } }));
        EXPECT_EQ(std::filesystem::exists(file), c.kept);
    }
}

// The first delete of a record with a cached file read the snapshot of every
// record in the library (seconds at 10,000 records, the window frozen).
TEST(RecordMaintenance, TheFirstDeleteInALargeLibraryReadsABoundedPart)
{
    // Large enough that one bounded step cannot reach the end: a tenth, the limit checked below,
    // is 1,000 records.
    constexpr int records = 10'000;
    ClockedContext test;
    auto const data = test.data_dir();
    write_store_before_the_index(data, records);
    auto first = cached_file(test, "first.png");
    ASSERT_TRUE(test.invoke("db_upsert_history", save_args("first", "F", { { "imageUrl", first.string() } })));
    // Each old record names one file, so the rows counted here equal the old records read so far.
    // The LIKE pattern leaves out the records this test saves itself.
    auto const records_read = [&] {
        // No table yet reads as none.
        return std::atoi(RawStore(data).query_text("SELECT count(*) FROM record_file_names WHERE record_id LIKE 'old-%'").c_str());
    };
    // The save above may already have read a part, so it is taken off before the delete's own
    // share is measured.
    auto const read_by_save = records_read();

    ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "first" } } } }));
    auto const read_by_delete = records_read() - read_by_save;
    EXPECT_GT(read_by_delete, 0);
    EXPECT_LT(read_by_delete, records / 10);
    // The records not yet read may name the file: it stays until they are.
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(logged_events(test, "history.cleanup.skipped"), std::vector<nlohmann::json> {});
    // Waiting for the index is logged as deferred, with the number of files held back, and not as
    // skipped; the skipped log must stay empty here.
    nlohmann::json const deferred { { "id", "first" }, { "files", 1 }, { "reason", "the file-name index is still being built" } };
    EXPECT_EQ(logged_events(test, "history.cleanup.deferred"), std::vector { deferred });

    // Saves read the rest a step at a time, each no more than the delete;
    // the one that reads the last decides on the file. Then a delete reads
    // only the index.
    auto second = cached_file(test, "second.png");
    // Saving "second" over and over drives the index without adding records. Every save must read
    // at least one old record on average, or the loop ends at its limit and the check after it
    // fails.
    for (int save = 0; save < records && records_read() < records; ++save) {
        auto const before = records_read();
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("second", "S", { { "imageUrl", second.string() } })));
        EXPECT_LE(records_read() - before, std::max(read_by_delete, read_by_save));
        // Checked after every save: the first file is there while fewer than 10,000 records are
        // read and gone as soon as the count reaches 10,000, neither a save sooner nor later.
        EXPECT_EQ(std::filesystem::exists(first), records_read() < records);
    }
    ASSERT_EQ(records_read(), records);
    EXPECT_FALSE(std::filesystem::exists(first));
    // The decision also clears the note that the file was waiting for one.
    EXPECT_EQ(count_of(data, "pending_file_cleanups"), 0);
    ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "second" } } } }));
    EXPECT_FALSE(std::filesystem::exists(second));
}

// A delete made while records still waited for the file-name index removed
// its record's row and none of its files, then or ever after.
TEST(RecordMaintenance, ADeleteBeforeTheIndexIsDoneDecidesItsFilesOnceItIs)
{
    using Path = std::filesystem::path;
    // `before` sets up what the delete finds, `after` changes the store or the disk while the file
    // still waits, and `removed` is the outcome once the index is complete.
    struct Case {
        std::string_view name;
        // Run before the delete, and after it; `file` is the doomed record's.
        std::function<void(ClockedContext const&, Path const& file)> before;
        std::function<void(ClockedContext const&, Path const& file)> after;
        bool removed;
    };
    auto const nothing = [](ClockedContext const&, Path const&) {};
    // Used both before and after the delete: a reference must count whether it was there when the
    // record was deleted or came while its file was waiting.
    auto const keeper_names = [](ClockedContext const& test, Path const& file) {
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("keeper", "K", { { "coverUrl", file.string() } })));
    };
    Case const cases[] = {
        { "no other record names it", nothing, nothing, true },
        { "an indexed record names it", keeper_names, nothing, false },
        { "a waiting record names it",
            [](ClockedContext const& test, Path const& file) {
                // Sorted after every old record: the last to be indexed.
                ASSERT_EQ(RawStore(test.data_dir())
                              .execute("INSERT INTO records (id, record_type, title, payload_json, created_at, updated_at)"
                                       " VALUES ('zz-waiting', 'image', 'W', '{\"imageUrl\":\""
                                  + file.string()
                                  + "\"}', '2026-01-01', '2026-01-01')"),
                    SQLITE_OK);
            },
            nothing, false },
        { "a record saved after the delete names it", nothing, keeper_names, false },
        { "another program writes a record naming it after the delete", nothing,
            [](ClockedContext const& test, Path const& file) {
                // The row is older than the delete and named another file then. A decision resting
                // on what was once read from it would remove a file that is now in use.
                ASSERT_EQ(RawStore(test.data_dir())
                              .execute("UPDATE records SET payload_json = '{\"path\":\"" + file.string()
                                  + "\"}' WHERE id = 'old-1'"),
                    SQLITE_OK);
            },
            false },
        // Failures to remove: the file is left as it is and the store stays whole.
        { "it became a directory", nothing,
            [](ClockedContext const&, Path const& file) {
                std::filesystem::remove(file);
                std::filesystem::create_directory(file);
                // std::filesystem::remove takes away an empty directory but fails on one with
                // content, so this file makes the removal truly impossible.
                std::ofstream(file / "inside.png") << "x";
            },
            false },
        { "it gained a second name", nothing,
            [](ClockedContext const&, Path const& file) {
                // With a hard link the same data has two names on disk. The file is then left in
                // place, although no record names it.
                std::filesystem::create_hard_link(file, file.parent_path() / "second-name.png");
            },
            false },
        { "it is already gone", nothing, [](ClockedContext const&, Path const& file) { std::filesystem::remove(file); },
            true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedContext test;
        auto const data = test.data_dir();
        // More than a save and a delete index in one step each.
        write_store_before_the_index(data, 3000);
        auto file = cached_file(test, "doomed.png");
        auto bystander = cached_file(test, "bystander.png");
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("doomed", "D", { { "imageUrl", file.string() } })));
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("bystander", "B", { { "imageUrl", bystander.string() } })));
        c.before(test, file);

        ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "doomed" } } } }));
        // The record's row goes at once; only the decision on its file waits.
        EXPECT_EQ(count_of(data, "records WHERE id = 'doomed'"), 0);
        // Guards the case itself: if the index were complete by now, the delete would have decided
        // on the spot and `after` would come too late to matter.
        ASSERT_GT(count_of(data, "record_file_names_waiting"), 0);
        EXPECT_EQ(count_of(data, "pending_file_cleanups"), 1);
        EXPECT_TRUE(std::filesystem::exists(file));
        c.after(test, file);

        save_until_indexed(test);
        // exists is true for a directory as well, so the case that swaps the file for a directory
        // counts as not removed, and the file that was already gone counts as removed.
        EXPECT_EQ(!std::filesystem::exists(file), c.removed);
        // The waiting entry goes in every case, also where the file could not be removed, so a
        // failure is not tried again on each later save.
        EXPECT_EQ(count_of(data, "pending_file_cleanups"), 0);
        EXPECT_EQ(RawStore(data).query_text("PRAGMA integrity_check"), "ok");
        // The bystander's record still names its file, so settling the other file must not touch
        // it.
        EXPECT_TRUE(std::filesystem::exists(bystander));

        // Deletes clean up at once from then on.
        ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "bystander" } } } }));
        EXPECT_FALSE(std::filesystem::exists(bystander));
    }
}

// The file passes from one last holder to the next: "first" goes and "second" still names it,
// "second" goes and its copy names it, and only when the copy is gone may the file go.
TEST(RecordMaintenance, AFileTwoRecordsNameGoesWithTheLastOfThem)
{
    ClockedContext test;
    auto file = cached_file(test, "both.png");
    for (auto id : { "first", "second" })
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args(id, id, { { "imageUrl", file.string() } })));
    ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "first" } } } }));
    EXPECT_TRUE(std::filesystem::exists(file));
    // A duplicate names the file too, and is found although no save wrote it.
    ASSERT_TRUE(test.invoke("db_duplicate_history", { { "request", { { "id", "second" } } } }));
    ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "second" } } } }));
    EXPECT_TRUE(std::filesystem::exists(file));
    // A duplicate's id is "history-" and the time in milliseconds, so this pattern removes just
    // the copy. The raw delete runs no clean-up, which leaves the file on disk with no record
    // naming it.
    RawStore(test.data_dir()).execute("DELETE FROM records WHERE id LIKE 'history-%'");
    // No record has this id, so the files to clean up come from the request's snapshot.
    ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "nobody" }, { "snapshot", { { "imageUrl", file.string() } } } } } }));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(RecordMaintenance, DeleteOfAnUnknownIdUsesTheRequestSnapshot)
{
    ClockedContext test;
    auto file = cached_file(test, "orphan.png");
    // With neither a stored record nor a snapshot there is nothing to clean up, and the command
    // still succeeds.
    auto untouched = test.invoke("db_delete_history", { { "request", { { "id", "nobody" } } } });
    ASSERT_TRUE(untouched);
    EXPECT_TRUE(std::filesystem::exists(file));

    // The request may also be an array, read by position: id, snapshot, kept snapshots. The null
    // in the last place stands for no kept snapshots.
    auto deleted = test.invoke("db_delete_history",
        { { "request", { "nobody", { { "imageUrl", "file://" + file.string() } }, nullptr } } });
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_FALSE(std::filesystem::exists(file));

    // A kept-snapshots value of the wrong type refuses the whole command, unlike odd values inside
    // the list, which are tolerated.
    auto refused = test.invoke("db_delete_history", { { "request", { { "id", "x" }, { "remainingSnapshots", "all" } } } });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
        "invalid args `request` for command `db_delete_history`: invalid type: string \"all\", expected a sequence");
}

// A snapshot may be saved 510 levels deep, the most a save's arguments
// hold; the page then sends it among the kept snapshots of every later
// delete, one level deeper than any argument may be. A snapshot too deep to
// read must not stop a delete, and no file is removed on a guess of what it
// names.
TEST(RecordMaintenance, ASnapshotTooDeepToReadStillDeletesAndRemovesNoFile)
{
    // The snapshot's object and 509 arrays make 510 levels; the argument and record objects around
    // them bring a save to 512. In a delete the snapshot sits inside the arguments, the request
    // and the list of kept snapshots, which makes 513.
    constexpr std::size_t savable_levels = 509; // inside the snapshot's own object
    struct Case {
        std::string_view name;
        // Prepares the rest of the store for its case and returns the delete request, so it has to
        // run after "doomed" is saved and before the delete.
        std::function<nlohmann::json(ClockedContext const&, std::filesystem::path const& file)> request;
        std::string reason;
    };
    // Returns the snapshot so that the request can send back exactly what was stored. EXPECT_TRUE
    // is used because the ASSERT macros return without a value, which a lambda returning one does
    // not allow.
    auto const saved_deep = [&](ClockedContext const& test, std::string const& id, std::filesystem::path const& file) {
        nlohmann::json snapshot { { "imageUrl", file.string() }, { "x", nested(savable_levels, 1) } };
        EXPECT_TRUE(test.invoke("db_upsert_history", save_args(id, id, snapshot)));
        return snapshot;
    };
    std::string const kept_reason = "a kept snapshot is nested too deep to read";
    Case const cases[] = {
        { "the page sends a saved snapshot as a kept one",
            [&](ClockedContext const& test, std::filesystem::path const&) {
                // The deep snapshot names keeper.png and not the doomed file. The file is kept all
                // the same, because a snapshot that cannot be read cannot rule the reference out.
                auto keeper = saved_deep(test, "keeper", cached_file(test, "keeper.png"));
                return nlohmann::json { { "id", "doomed" }, { "remainingSnapshots", nlohmann::json::array({ keeper }) } };
            },
            kept_reason },
        { "a stored one neither reader reads",
            [&](ClockedContext const& test, std::filesystem::path const& file) {
                // RapidJSON stops at the byte order mark before the reference;
                // a tree stops at the depth.
                EXPECT_TRUE(test.invoke("db_upsert_history", save_args("keeper", "K", nullptr)));
                RawStore(test.data_dir())
                    .execute("UPDATE records SET payload_json = '\xEF\xBB\xBF{\"x\": " + dump_json(nested(600, 1))
                        + ", \"imageUrl\": \"" + file.string() + "\"}' WHERE id = 'keeper'");
                return nlohmann::json { { "id", "doomed" } };
            },
            kept_reason },
        { "the page sends a deleted snapshot never stored",
            [&](ClockedContext const& test, std::filesystem::path const& file) {
                // The stored snapshot would win over the one in the request, so the row is removed
                // first to make the delete fall back on the deep one.
                RawStore(test.data_dir()).execute("DELETE FROM records WHERE id = 'doomed'");
                return nlohmann::json { { "id", "doomed" },
                    { "snapshot", { { "imageUrl", file.string() }, { "x", nested(600, 1) } } } };
            },
            "the deleted snapshot is nested too deep to read" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedContext test;
        auto file = cached_file(test, "doomed.png");
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("doomed", "D", { { "imageUrl", file.string() } })));
        auto request = c.request(test, file);

        auto deleted = test.invoke("db_delete_history", { { "request", request } });
        ASSERT_TRUE(deleted) << deleted.error();
        EXPECT_EQ(*deleted, true);
        EXPECT_EQ(RawStore(test.data_dir()).query_text("SELECT count(*) FROM records WHERE id = 'doomed'"), "0");
        // Deleting the record and cleaning up its files are separate outcomes: the row is gone and
        // the answer is true, while the file stays.
        EXPECT_TRUE(std::filesystem::exists(file));
        nlohmann::json const logged { { "id", "doomed" }, { "reason", c.reason } };
        // Comparing the whole vector also demands that the skip is logged exactly once.
        EXPECT_EQ(logged_events(test, "history.cleanup.skipped"), std::vector { logged });

        // The next delete, with nothing too deep, cleans up as ever.
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("again", "A", { { "imageUrl", file.string() } })));
        // Removes the keeper whose deep snapshot would hold up the clean-up again. In the case
        // without a keeper this deletes nothing.
        RawStore(test.data_dir()).execute("DELETE FROM records WHERE id = 'keeper'");
        ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "again" } } } }));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

// A stored snapshot nested 100,000 deep ended the process when read back:
// the clean-up walks it and the duplicate writes it, both recursively.
TEST(RecordMaintenance, StoredSnapshotThatDoesNotReadBackRemovesNothing)
{
    struct Case {
        std::string_view name;
        std::string payload_end; // after the cached file's reference
        bool too_deep;
    };
    // The text before `payload_end` leaves the path's string open. A lone quote closes the string
    // but not the object, so the first payload does not parse; the second is complete JSON that is
    // merely too deep.
    Case const cases[] = {
        { "unparsable", "\"", false },
        { "nested too deep", "\", \"x\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedContext test;
        auto file = cached_file(test, "kept.png");
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("broken", "B", nullptr)));
        // The UPDATE has no condition because "broken" is the only record at this point.
        RawStore(test.data_dir()).execute("UPDATE records SET payload_json = '{\"imageUrl\": \"" + file.string() + c.payload_end + "'");
        auto copy = test.invoke("db_duplicate_history", { { "request", { { "id", "broken" } } } });
        ASSERT_TRUE(copy) << copy.error();
        // The copy of an unreadable snapshot gets an empty object, and the duplicate still
        // succeeds.
        EXPECT_EQ((*copy)["snapshot"], nlohmann::json::object());
        // The request offers a readable snapshot naming the file, but the stored one wins even
        // when it cannot be read, so the file stays.
        ASSERT_TRUE(test.invoke("db_delete_history",
            { { "request", { { "id", "broken" }, { "snapshot", { { "imageUrl", file.string() } } } } } }));
        EXPECT_TRUE(std::filesystem::exists(file));
        // Text that is no JSON value is an empty object, which names nothing.
        EXPECT_EQ(logged_events(test, "history.cleanup.skipped").size(), c.too_deep ? 1u : 0u);
    }
}

TEST(RecordMaintenance, RenameTrimsCutsAndLocks)
{
    ClockedContext test(std::chrono::sys_days(std::chrono::January / 2 / 2026));
    ASSERT_TRUE(test.invoke("db_upsert_history", save_args("r", "Old", nlohmann::json::object())));
    // Moves a day past the save, so that the updated_at checked at the end can only come from a
    // rename.
    test.clock.set(std::chrono::sys_days(std::chrono::January / 3 / 2026));

    // 25 groups of four characters make 100. The characters take one to four bytes in UTF-8, so a
    // cut at 80 bytes would give a much shorter title than the 80 characters wanted, which are 20
    // whole groups.
    std::string long_title;
    for (int index = 0; index < 25; ++index)
        long_title += "a中😀é";
    struct Case {
        std::string_view name;
        std::string title;
        nlohmann::json answer;
        std::string stored;
    };
    Case const cases[] = {
        { "blanks and tabs only", " \t\u3000 ", false, "Old" },
        { "padded", "  New name\n", true, "New name" },
        { "100 characters keep 80", long_title, true, std::string(take_code_points(long_title, 80)) },
    };
    // The cases share one record and run in order: the blank title must leave "Old" standing, and
    // each later one replaces the title before it.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto renamed = test.invoke("db_rename_history", { { "request", { { "id", "r" }, { "title", c.title } } } });
        ASSERT_TRUE(renamed) << renamed.error();
        EXPECT_EQ(*renamed, c.answer);
        RawStore raw(test.data_dir());
        EXPECT_EQ(raw.query_text("SELECT title FROM records"), c.stored);
    }
    RawStore raw(test.data_dir());
    // The rename also locks the title and sets the update time to the clock's.
    EXPECT_EQ(raw.query_text("SELECT title_locked || ' ' || updated_at FROM records"), "1 2026-01-03T00:00:00+00:00");

    auto unknown = test.invoke("db_rename_history", { { "request", { { "id", "nobody" }, { "title", "x" } } } });
    // Renaming an unknown id is answered with true, so the answer does not tell whether a record
    // was changed; false is what the blank title gets.
    EXPECT_EQ(*unknown, true);
    auto rejected = test.invoke("db_rename_history", nlohmann::json::object());
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error(),
        "invalid args `request` for command `db_rename_history`: command db_rename_history missing required key request");
    // The array form needs both values, id and title, and a short one is refused instead of being
    // filled up.
    auto short_array = test.invoke("db_rename_history", { { "request", { "r" } } });
    EXPECT_EQ(short_array.error(), "invalid args `request` for command `db_rename_history`: invalid length 1, expected "
                                   "struct RenameHistoryRequest with 2 elements");
}

TEST(RecordMaintenance, DuplicateCopiesUnderANewLockedTitle)
{
    // The odd 417 milliseconds show up in both the timestamps and the new id: midnight on 1 March
    // 2026 is 1772323200000 milliseconds after 1970, so the id ends in 1772323200417.
    ClockedContext test(std::chrono::sys_days(std::chrono::March / 1 / 2026) + std::chrono::milliseconds(417));
    ASSERT_TRUE(test.invoke("db_upsert_history",
        { { "record", { { "id", "src" }, { "recordKind", "creation" }, { "recordType", "poster" }, { "title", "Plan" },
                          { "summary", "sum" }, { "snapshot", { { "b", 1 }, { "a", 2 } } }, { "status", "running" },
                          { "unread", true } } } }));
    // The copy keeps the kind, type, summary and snapshot of its source but not its state: the
    // running, unread source gives an idle, read copy.
    auto copy = test.invoke("db_duplicate_history", { { "request", { { "id", "src" } } } });
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(*copy,
        (nlohmann::json { { "id", "history-1772323200417" }, { "recordKind", "creation" }, { "recordType", "poster" },
            { "title", "Plan 副本" }, { "titleLocked", true }, { "summary", "sum" },
            { "snapshot", { { "a", 2 }, { "b", 1 } } }, { "status", "idle" }, { "unread", false },
            { "createdAt", "2026-03-01T00:00:00.417+00:00" }, { "updatedAt", "2026-03-01T00:00:00.417+00:00" } }));

    struct Case {
        std::size_t length;
        std::string want_suffix;
    };
    // The copy's title is cut to 80 characters after its suffix of a space and two characters is
    // added. With 79 characters only the space fits and is not trimmed away; with 80 nothing fits,
    // and the copy has the same title as its source.
    for (auto const& c : { Case { 79, " " }, Case { 80, "" } }) {
        // The new id comes from the clock, so each copy needs a time of its own.
        test.clock.set(test.clock.now() + std::chrono::seconds(1));
        std::string title(c.length, 'x');
        ASSERT_TRUE(test.invoke("db_upsert_history", save_args("long", title, 1)));
        auto long_copy = test.invoke("db_duplicate_history", { { "request", { "long" } } });
        ASSERT_TRUE(long_copy) << long_copy.error();
        EXPECT_EQ((*long_copy)["title"], title + c.want_suffix);
    }

    auto unknown = test.invoke("db_duplicate_history", { { "request", { { "id", "nobody" } } } });
    ASSERT_TRUE(unknown);
    // Duplicating an unknown id is no error; the answer is null.
    EXPECT_TRUE(unknown->is_null());

    // Same millisecond, same new id: the store refuses the second copy.
    test.clock.set(test.clock.now() + std::chrono::seconds(1));
    auto clash = test.invoke("db_duplicate_history", { { "request", { { "id", "src" } } } });
    ASSERT_TRUE(clash);
    auto again = test.invoke("db_duplicate_history", { { "request", { { "id", "src" } } } });
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "io_error:UNIQUE constraint failed: records.id");
}

// The list puts the latest update first, so "old" comes second. If marking it read touched
// updatedAt, it would move to the top.
TEST(RecordMaintenance, MarkReadKeepsTheListPosition)
{
    ClockedContext test;
    ASSERT_TRUE(test.invoke("db_upsert_history",
        { { "record", { { "id", "old" }, { "recordType", "image" }, { "title", "O" }, { "snapshot", 1 },
                          { "unread", true }, { "updatedAt", "2026-01-01T00:00:00Z" } } } }));
    ASSERT_TRUE(test.invoke("db_upsert_history",
        { { "record", { { "id", "new" }, { "recordType", "image" }, { "title", "N" }, { "snapshot", 1 },
                          { "updatedAt", "2026-02-01T00:00:00Z" } } } }));
    EXPECT_EQ(*test.invoke("db_mark_history_read", { { "request", { { "id", "old" } } } }), true);
    EXPECT_EQ(*test.invoke("db_mark_history_read", { { "request", { { "id", "nobody" } } } }), true);
    auto listed = test.invoke("db_list_history");
    ASSERT_TRUE(listed);
    EXPECT_EQ((*listed)[1]["id"], "old");
    EXPECT_EQ((*listed)[1]["unread"], false);
    EXPECT_EQ((*listed)[1]["updatedAt"], "2026-01-01T00:00:00Z");
}

TEST(RecordMaintenance, ActiveIdIsStoredAsGivenAndClearedByBlank)
{
    ClockedContext test;
    // An id that was never set reads as empty text, the same as one that was cleared.
    EXPECT_EQ(*test.invoke("db_get_active_history_id"), "");
    struct Case {
        std::string_view name;
        nlohmann::json request;
        std::string want;
    };
    // The order matters, as all cases write to the same store: each one that clears comes after
    // one that sets an id, so the empty answer proves a clear and not a value that was empty
    // before. The first shows that an id with other characters keeps its blanks, though an id of
    // blanks alone clears.
    Case const cases[] = {
        { "padded id kept as given", { { "id", "  x  " } }, "  x  " },
        { "replaced", { { "id", "y" } }, "y" },
        { "blank clears", { { "id", " \t" } }, "" },
        { "set again", { "z" }, "z" },
        { "null clears", { { "id", nullptr } }, "" },
        { "set once more", { { "id", "w" } }, "w" },
        { "absent clears", nlohmann::json::object(), "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = test.invoke("db_set_active_history_id", { { "request", c.request } });
        ASSERT_TRUE(set) << set.error();
        // Setting and clearing both answer true, so only reading the id back tells them apart.
        EXPECT_EQ(*set, true);
        EXPECT_EQ(*test.invoke("db_get_active_history_id"), c.want);
    }
}

}
