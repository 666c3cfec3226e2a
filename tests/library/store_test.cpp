/*
 * Exercises the history store through its commands and compares the answers with the SQLite file
 * itself, which a second raw connection inspects, fills or locks. Tests that plant rows or take a
 * lock by hand first invoke db_list_history, because the first command is what creates the
 * directory, the file and the tables. Expected results come either from literal text or from the
 * single-record writer, so the list commands are held to the same output as the rest. Table-driven
 * tests that plant their own rows reuse one data directory and remove the previous case's rows
 * before each new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "base/text.hpp"
#include "library/history_record.hpp"
#include "library/object_text.hpp"
#include "library/store.hpp"
#include "library_context.hpp"

namespace tess {

using testing::RawStore;
using TestContext = testing::ClockedContext;

namespace {

// Builds the arguments of a save with the least a record needs; extra adds fields or replaces
// defaults. For example, record("a", {{"title", "Named"}}) keeps the id "a" but loses "Title a".
nlohmann::json record(std::string id, nlohmann::json extra = nlohmann::json::object())
{
    nlohmann::json input = { { "id", id }, { "recordType", "image" }, { "title", "Title " + id },
        { "snapshot", { { "inputContent", "text of " + id } } } };
    // update replaces top-level values whole and does not merge nested objects: an extra snapshot
    // drops the default inputContent, and a null snapshot stays null.
    input.update(extra);
    return { { "record", input } };
}

// The answer is dereferenced unchecked, so it must hold a success. The ids keep the order of the
// rows, which the newest-first checks depend on.
std::vector<std::string> ids_of(CommandAnswer const& answer)
{
    std::vector<std::string> ids;
    for (auto const& row : *answer)
        ids.push_back(row["id"]);
    return ids;
}

}

TEST(Store, FirstOpenCreatesDirectoryFileAndSchema)
{
    TestContext test;
    // Building the context must not create the directory, or the checks below would not prove that
    // the first command did.
    ASSERT_FALSE(std::filesystem::exists(test.data_dir()));
    auto listed = test.invoke("db_list_history");
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(*listed, nlohmann::json::array());
    ASSERT_TRUE(std::filesystem::exists(test.data_dir() / "tessellarium.sqlite3"));

    RawStore raw(test.data_dir());
    // SQLite's own objects are left out, and the inner query sorts by name across tables, indexes
    // and triggers alike. A new schema object therefore belongs at its place by name in the
    // expected text: record_file_name_keys comes before record_file_names because an underscore
    // sorts before "s".
    auto const catalogue_query = "SELECT group_concat(type || ':' || name, ',') FROM (SELECT type, name FROM sqlite_master"
                                 " WHERE name NOT LIKE 'sqlite_%' ORDER BY name)";
    EXPECT_EQ(raw.query_text(catalogue_query),
        "table:app_settings,table:generation_tasks,index:idx_generation_tasks_history,"
        "index:idx_generation_tasks_status,index:idx_generation_tasks_type_status,index:idx_records_kind_updated,"
        "index:idx_records_list_rows,index:idx_records_type_updated,index:idx_records_unread,table:pending_file_cleanups,"
        "table:record_file_name_keys,"
        "index:record_file_name_keys_by_record,table:record_file_names,"
        "trigger:record_file_names_on_delete,trigger:record_file_names_on_insert,trigger:record_file_names_on_update,"
        "table:record_file_names_waiting,table:records");
    // Taken before the store is opened again, so that the last check shows that opening an
    // existing store leaves every CREATE statement as it was.
    auto const schema = raw.query_text("SELECT group_concat(sql, ';') FROM sqlite_master");

    auto database = open_database(test.context());
    ASSERT_TRUE(database);
    auto mode = database->prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode && mode->step().value_or(false));
    EXPECT_EQ(mode->text(0).value_or(""), "wal");
    // SQLite keeps foreign_keys per connection, so it has to be read through the connection that
    // open_database returns; the raw connection would only report its own setting. The WAL mode,
    // by contrast, is stored in the database file.
    auto keys = database->prepare("PRAGMA foreign_keys");
    ASSERT_TRUE(keys && keys->step().value_or(false));
    EXPECT_EQ(keys->integer(0).value_or(0), 1);
    EXPECT_EQ(raw.query_text("SELECT group_concat(sql, ';') FROM sqlite_master"), schema);
}

TEST(Store, JsonColumnsRoundTrip)
{
    struct Case {
        std::string_view name, input, stored;
    };
    Case const cases[] = {
        { "keys sorted at every level", R"({"b":1,"a":{"d":2,"c":3}})", R"({"a":{"c":3,"d":2},"b":1})" },
        { "Chinese written as UTF-8", R"({"t":"\u4e2d\u6587"})", "{\"t\":\"中文\"}" },
        { "integers stay integers", R"([1,-7,18446744073709551615])", "[1,-7,18446744073709551615]" },
        { "fractions read back equal", R"([1.5,0.1,1e300])", "[1.5,0.1,1e+300]" },
        { "control characters escaped", "[\"a\\u0001\\n\"]", "[\"a\\u0001\\n\"]" },
        { "null stays null", "null", "null" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = nlohmann::json::parse(c.input);
        EXPECT_EQ(value_to_db_json(value), c.stored);
        EXPECT_EQ(db_json_to_value(c.stored), value);
    }
    using namespace std::string_view_literals;
    for (auto junk : { ""sv, "not json"sv, "{\"a\":1} trailing"sv, "{\"a\":"sv, "[\"\xff\"]"sv, "1e400"sv,
             "[\"\\ud800\"]"sv, "[NaN]"sv, "[1,]"sv }) {
        EXPECT_EQ(db_json_to_value(junk), nlohmann::json::object()) << junk;
        EXPECT_EQ(stored_json_text(junk), "{}") << junk;
    }
    // The reader stops at a NUL byte; nothing after it is passed on.
    EXPECT_EQ(stored_json_text("{\"a\":1}\0{}"sv), R"({"a":1})");
    // Valid text is passed on byte for byte and not rewritten from the parsed value. The outer
    // spaces stay, the 30-digit integer keeps every digit although no 64-bit integer holds it, and
    // the surrogate pair stays escaped.
    for (auto valid : { " {\"b\": [1]} "sv, "123456789012345678901234567890"sv, "\"\\ud83d\\ude00\""sv })
        EXPECT_EQ(stored_json_text(valid), valid);
}

TEST(Store, RowsAreReadStrictly)
{
    TestContext test;
    ASSERT_TRUE(test.invoke("db_list_history"));
    RawStore raw(test.data_dir());
    // A row that the store can hold but a normal save would not write. Any nonzero integer reads
    // as true, here 2 for titleLocked and 7 for unread; a NULL summary keeps its key with a null
    // value, and the unreadable payload becomes an empty object.
    ASSERT_EQ(raw.execute("INSERT INTO records VALUES ('odd', 'creation', 'image', 'T', 2, NULL, 'not json', 'idle', 7,"
                          " '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')"),
        SQLITE_OK);
    auto listed = test.invoke("db_list_history");
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 1u);
    auto const& row = (*listed)[0];
    EXPECT_TRUE(row.contains("summary"));
    EXPECT_TRUE(row["summary"].is_null());
    EXPECT_EQ(row["titleLocked"], true);
    EXPECT_EQ(row["unread"], true);
    EXPECT_EQ(row["snapshot"], nlohmann::json::object());

    struct Case {
        std::string_view name, sql, error;
    };
    // The index in each message counts columns from zero: id is 0, so title is 3, status is 7 and
    // unread is 8. Adding or moving a column changes these texts.
    Case const cases[] = {
        { "NULL title", "UPDATE records SET title = NULL", "io_error:Invalid column type Null at index: 3, name: title" },
        { "text in an integer column", "UPDATE records SET unread = '1'",
            "io_error:Invalid column type Text at index: 8, name: unread" },
        { "real in a text column", "UPDATE records SET status = 1.5",
            "io_error:Invalid column type Real at index: 7, name: status" },
    };
    // Another tool may have made the table without its constraints.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The new table declares no column types, so SQLite stores each value with the type it was
        // given. A TEXT column would turn 1.5 into '1.5' and an INTEGER column would turn '1' into
        // 1, and the wrong type would never reach the reader. Dropping the table also clears the
        // row the previous case spoiled.
        raw.execute("DROP TABLE records");
        raw.execute("CREATE TABLE records (id, record_kind, record_type, title, title_locked, summary, payload_json,"
                    " status, unread, created_at, updated_at)");
        raw.execute("INSERT INTO records VALUES ('r', 'creation', 'image', 'T', 0, NULL, '{}', 'idle', 0, 'c', 'u')");
        ASSERT_EQ(raw.execute(std::string(c.sql)), SQLITE_OK);
        // One column of the wrong type fails the whole list; the row is neither skipped nor
        // converted.
        auto failed = test.invoke("db_list_history");
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), c.error);
    }
}

TEST(Store, RecordKeysComeInDeclaredOrder)
{
    HistoryRecordRow row { "id", "creation", "image", "t", true, std::nullopt, R"({"a":2,"b":1})", "idle", false, "c",
        "u" };
    // The dumped text is compared because the order of the keys is the point here, and it shows
    // only in the text. The snapshot is embedded as JSON and not as a quoted string.
    EXPECT_EQ(dump_json(history_record_json(row)),
        R"({"id":"id","recordKind":"creation","recordType":"image","title":"t","titleLocked":true,"summary":null,)"
        R"("snapshot":{"a":2,"b":1},"status":"idle","unread":false,"createdAt":"c","updatedAt":"u"})");
}

TEST(HistoryRecords, ListPassesOnlyWholeJsonSnapshots)
{
    // The list copies stored payloads as they stand once SQLite's json_valid
    // takes them; these are the texts where that verdict is not the reader's.
    TestContext test;
    ASSERT_TRUE(test.invoke("db_list_history"));
    struct Case {
        std::string_view name;
        std::string payload_sql; // an SQL expression
        std::string_view want;
    };
    // 3000 opening and 3000 closing brackets are valid JSON, but nested deeper than json_valid
    // accepts. Wanting this text back unchanged shows that a refusal by json_valid must not by
    // itself turn a payload into {}.
    std::string deep(3000, '[');
    deep += std::string(3000, ']');
    // Payloads are SQL expressions so that char() and a cast from a blob can put control
    // characters, invalid UTF-8 and NUL bytes into a TEXT value. A bad payload comes out as {},
    // while a good one keeps its own spelling, such as 2e200 or the leading space.
    Case const cases[] = {
        { "not json", "'not json'", "{}" },
        { "empty", "''", "{}" },
        { "trailing text", "'{\"a\":1} trailing'", "{}" },
        { "trailing comma", "'[1,]'", "{}" },
        { "control character in a string", "'[\"a' || char(1) || '\"]'", "{}" },
        { "invalid UTF-8 in a string", "CAST(X'5B22FF225D' AS TEXT)", "{}" },
        { "lone surrogate escape", "'[\"\\ud800\"]'", "{}" },
        { "number too large for a double", "'[1E+400]'", "{}" },
        { "text after a NUL byte", "CAST(X'7B2261223A317D007B7D' AS TEXT)", "{\"a\":1}" },
        { "surrogate pair", "'[\"\\ud83d\\ude00\"]'", "[\"\\ud83d\\ude00\"]" },
        { "large number that fits", "'[2e200,-1.5E-7]'", "[2e200,-1.5E-7]" },
        { "white space kept", "' {\"b\": [1]} '", " {\"b\": [1]} " },
        { "deeper than json_valid reads", "'" + deep + "'", deep },
    };
    RawStore raw(test.data_dir());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // With a single row in the table, the whole answer is a fixed prefix, the snapshot and a
        // fixed suffix.
        ASSERT_EQ(raw.execute("DELETE FROM records"), SQLITE_OK);
        ASSERT_EQ(raw.execute("INSERT INTO records VALUES ('r', 'creation', 'image', 'T', 0, NULL, " + c.payload_sql
                      + ", 'idle', 0, 'c', 'u')"),
            SQLITE_OK);
        // The raw answer text is needed here: parsing it would hide white space and the spelling
        // of numbers, which are what several cases check.
        auto text = testing::answer_text(test.context(), "db_list_history");
        auto const prefix = std::string(R"([{"id":"r","recordKind":"creation","recordType":"image","title":"T",)"
                                         R"("titleLocked":false,"summary":null,"snapshot":)");
        auto const suffix = std::string(R"(,"status":"idle","unread":false,"createdAt":"c","updatedAt":"u"}])");
        // This has to hold before the snapshot is cut out below, since the subtraction of the two
        // lengths is unsigned and would wrap on a short answer.
        ASSERT_TRUE(text.starts_with(prefix) && text.ends_with(suffix)) << text.substr(0, 200);
        EXPECT_EQ(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()), c.want);
    }
}

TEST(HistoryRecords, ListWritesRowsAsTheRecordWriterDoes)
{
    // The list writes its text itself; every column must come out as the
    // record writer of the single-record answers writes it.
    TestContext test;
    ASSERT_TRUE(test.invoke("db_list_history"));
    struct Case {
        std::string_view name;
        std::string values_sql;
    };
    // Between them the cases reach quotes, backslashes, control characters, multi-byte text,
    // broken UTF-8, empty strings, a NULL summary and flags above 1. These are the places where
    // two separate writers could come to differ.
    Case const cases[] = {
        { "plain", "'a', 'creation', 'image', 'Title', 0, 'sum', '{\"k\":1}', 'idle', 0, 'c', 'u'" },
        { "escapes", "'q\"\\/', 'creation', 'poster', 'tab' || char(9) || 'nl' || char(10) || 'cr' || char(13)"
                     " || 'bs' || char(8) || 'ff' || char(12) || 'x' || char(1) || char(31) || char(127), 2,"
                     " 'a\"b', '[]', 'running', 3, 'c', 'u'" },
        { "non-ASCII", "'中文', 'creation', 'image', '海边的日落 😀 é', 1, NULL, 'null', 'done', 1, '2026', '2027'" },
        { "invalid UTF-8", "CAST(X'61FF62' AS TEXT), 'creation', 'image', CAST(X'E4B8' AS TEXT), 0,"
                           " CAST(X'EDA080C3' AS TEXT), '1', CAST(X'F0908080' AS TEXT), 0, 'c', 'u'" },
        { "empty texts", "'', 'creation', '', '', 0, '', '\"\"', '', 0, '', ''" },
    };
    RawStore raw(test.data_dir());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(raw.execute("DELETE FROM records"), SQLITE_OK);
        ASSERT_EQ(raw.execute("INSERT INTO records VALUES (" + c.values_sql + ")"), SQLITE_OK);
        auto database = open_database(test.context());
        ASSERT_TRUE(database);
        // The id exists only inside the case's SQL, so it is read back from the store. That also
        // gives the lookup the stored bytes where they are not valid UTF-8.
        auto id = raw.query_text("SELECT id FROM records");
        auto row = get_history_record(*database, id);
        ASSERT_TRUE(row) << row.error().text();
        // The single-record answer serves as the reference: the full list of one row must be the
        // same bytes between square brackets.
        auto const whole = history_record_json(*row);
        EXPECT_EQ(testing::answer_text(test.context(), "db_list_history"), "[" + dump_json(whole) + "]");
        // An id that is not UTF-8 reaches the page replaced, and names no record.
        if (c.name != "invalid UTF-8") {
            EXPECT_EQ(testing::answer_text(test.context(), "db_get_history", { { "request", { { "id", id } } } }),
                dump_json(whole));
        }
        // The record writer's answer is text; the light row is compared as values.
        auto light = nlohmann::json::parse(dump_json(whole));
        // The missing snapshot is the only difference allowed between a light row and the full
        // record.
        light.erase("snapshot");
        EXPECT_EQ(nlohmann::json::parse(testing::answer_text(test.context(), "db_list_history_rows")),
            nlohmann::json::array({ light }));
    }
}

TEST(HistoryRecords, ListLimitsAndSearch)
{
    TestContext test;
    ASSERT_TRUE(test.invoke("db_list_history"));
    {
        // Bulk rows in one transaction; saving through the command is covered below.
        RawStore raw(test.data_dir());
        // 505 rows, more than the 500 a list will return, so that the upper limit can be seen at
        // work. Counting from 1000 gives every number four digits, so the time stamps sort as text
        // in the order of the numbers and r1504 is the newest of them.
        raw.execute("BEGIN");
        for (int index = 1000; index < 1505; ++index) {
            raw.execute("INSERT INTO records VALUES ('r" + std::to_string(index) + "', 'creation', 'image', 'Title', 0,"
                " NULL, '{\"inputContent\":\"text\"}', 'idle', 0, 'c', '2026-01-01T00:00:00." + std::to_string(index) + "Z')");
        }
        ASSERT_EQ(raw.execute("COMMIT"), SQLITE_OK);
    }
    // Dated 2027, after the bulk rows of 2026, so this record leads every list whose search it
    // matches.
    ASSERT_TRUE(test.invoke("db_upsert_history",
        record("abc", { { "title", "the abc plan" }, { "snapshot", { { "inputContent", "中文 é" } } },
                          { "updatedAt", "2027-01-01T00:00:00Z" } })));
    // Newer than everything else but of another kind. If lists let other kinds through, this
    // record would come first and break nearly every case.
    ASSERT_TRUE(test.invoke("db_upsert_history",
        record("other-kind", { { "recordKind", "trends" }, { "updatedAt", "2028-01-01T00:00:00Z" } })));
    // The only record with a percent sign or an underscore in it, and the oldest. If either sign
    // acted as a LIKE wildcard, the search would match the other records too and "abc" would come
    // first.
    ASSERT_TRUE(test.invoke("db_upsert_history",
        record("pct", { { "title", "50% off_sale" }, { "updatedAt", "2025-01-01T00:00:00Z" } })));

    // The value in first is the id expected at the top of the list, left empty where nothing
    // should match.
    struct Case {
        std::string_view name;
        nlohmann::json args;
        std::size_t count;
        std::string first;
    };
    // Limits are clamped to 1 through 500: 0 and -3 give one row, 10000 gives 500, and a missing
    // or null request gives 200. A query of white space alone, the ideographic space U+3000
    // included, filters nothing. Search ignores case for ASCII letters only, so "ABC PLAN" finds
    // "the abc plan" but "É" does not find "é". It also covers the record type and the payload
    // text with its keys, which is why "inputcontent" matches.
    Case const cases[] = {
        { "no argument", nlohmann::json::object(), 200, "abc" },
        { "request null", { { "request", nullptr } }, 200, "abc" },
        { "limit 0", { { "request", { { "limit", 0 } } } }, 1, "abc" },
        { "limit -3", { { "request", { { "limit", -3 } } } }, 1, "abc" },
        { "limit 10000", { { "request", { { "limit", 10000 } } } }, 500, "abc" },
        { "blank query", { { "request", { { "query", " \u3000 " }, { "limit", 2 } } } }, 2, "abc" },
        { "ASCII folded", { { "request", { { "query", "ABC PLAN" } } } }, 1, "abc" },
        { "non-ASCII exact", { { "request", { { "query", "É" } } } }, 0, "" },
        { "Chinese in the payload", { { "request", { { "query", "中文" } } } }, 1, "abc" },
        { "percent matches itself", { { "request", { { "query", "%" }, { "limit", 500 } } } }, 1, "pct" },
        { "underscore matches itself", { { "request", { { "query", "_" }, { "limit", 500 } } } }, 1, "pct" },
        { "a pattern of both", { { "request", { { "query", "0% off_" } } } }, 1, "pct" },
        { "snapshot key", { { "request", { { "query", "inputcontent" }, { "limit", 3 } } } }, 3, "abc" },
        { "record type", { { "request", { { "query", "IMAGE" }, { "limit", 1 } } } }, 1, "abc" },
        { "other kinds never found", { { "request", { { "query", "other-kind" } } } }, 0, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto listed = test.invoke("db_list_history", c.args);
        ASSERT_TRUE(listed) << listed.error();
        auto ids = ids_of(listed);
        EXPECT_EQ(ids.size(), c.count);
        // A wrong size does not end the case, and front() on an empty vector is undefined.
        if (!ids.empty()) {
            EXPECT_EQ(ids.front(), c.first);
        }
        // The light list finds the same rows, each without its snapshot.
        auto rows = test.invoke("db_list_history_rows", c.args);
        ASSERT_TRUE(rows) << rows.error();
        EXPECT_EQ(ids_of(rows), ids);
        EXPECT_TRUE(std::ranges::none_of(*rows, [](auto const& row) { return row.contains("snapshot"); }));
    }
    auto newest = ids_of(test.invoke("db_list_history", { { "request", { { "limit", 3 } } } }));
    EXPECT_EQ(newest, (std::vector<std::string> { "abc", "r1504", "r1503" }));

    // SQLite by default refuses LIKE patterns longer than 50000 bytes. The refusal has to reach
    // the caller as an error and not look like a search that found nothing.
    auto huge = test.invoke("db_list_history", { { "request", { { "query", std::string(50001, 'a') } } } });
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), "io_error:LIKE or GLOB pattern too complex");
}

TEST(HistoryRecords, GetAnswersOneCreationRecordOrNull)
{
    TestContext test;
    ASSERT_TRUE(test.invoke("db_upsert_history", record("a")));
    ASSERT_TRUE(test.invoke("db_upsert_history", record("other-kind", { { "recordKind", "trends" } })));
    auto const get = [&](std::string id) { return test.invoke("db_get_history", { { "request", { { "id", id } } } }); };
    auto found = get("a");
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ((*found)["snapshot"]["inputContent"], "text of a");
    // None of these is an error; each answers null. The trends record does exist, so null for it
    // shows that the lookup is confined to creation records.
    for (auto const* id : { "missing", "other-kind", "" }) {
        SCOPED_TRACE(id);
        auto answer = get(id);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_TRUE(answer->is_null());
    }
    // Leaving the id out is different from an empty id: it fails while the arguments are decoded.
    auto refused = test.invoke("db_get_history", { { "request", nlohmann::json::object() } });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid args `request` for command `db_get_history`: missing field `id`");
}

TEST(HistoryRecords, UpsertKeepsCreationTimeAndLockedTitle)
{
    TestContext test;
    auto created = test.invoke("db_upsert_history", record("a", { { "summary", "s" }, { "status", "running" }, { "unread", true } }));
    ASSERT_TRUE(created) << created.error();
    // Neither time was supplied, so both are filled in by the save and must be the same instant,
    // written with a numeric offset and not with "Z".
    EXPECT_EQ((*created)["createdAt"], (*created)["updatedAt"]);
    EXPECT_TRUE((*created)["createdAt"].get<std::string>().ends_with("+00:00"));
    EXPECT_EQ((*created)["recordKind"], "creation");
    EXPECT_EQ((*created)["status"], "running");

    // A second save replaces the row and does not merge into it. Summary, status and unread are
    // absent here and fall back to null, "idle" and false, although the first save had set them.
    // Only the creation time is kept, so the 1999 value is ignored.
    auto resaved = test.invoke("db_upsert_history",
        record("a", { { "createdAt", "1999-01-01T00:00:00Z" }, { "titleLocked", true }, { "title", "Named" } }));
    ASSERT_TRUE(resaved);
    EXPECT_EQ((*resaved)["createdAt"], (*created)["createdAt"]);
    EXPECT_EQ((*resaved)["title"], "Named");
    EXPECT_EQ((*resaved)["titleLocked"], true);
    EXPECT_EQ((*resaved)["status"], "idle");
    EXPECT_EQ((*resaved)["unread"], false);
    EXPECT_TRUE((*resaved)["summary"].is_null());

    // Once locked, a title survives later saves: this one can neither change it nor unlock it,
    // even with titleLocked false. The rest of the record is still replaced.
    auto locked = test.invoke("db_upsert_history", record("a", { { "title", "Auto title" }, { "titleLocked", false },
                                                               { "snapshot", nullptr } }));
    ASSERT_TRUE(locked);
    EXPECT_EQ((*locked)["title"], "Named");
    EXPECT_EQ((*locked)["titleLocked"], true);
    EXPECT_TRUE((*locked)["snapshot"].is_null());
    // A null snapshot is stored as the JSON text null, and so stays distinct from the {} that
    // stands in for an unreadable payload.
    EXPECT_EQ(RawStore(test.data_dir()).query_text("SELECT payload_json FROM records"), "null");
}

TEST(HistoryRecords, ArgumentsAreDecodedBeforeTheCommandRuns)
{
    TestContext test;
    // A record may also be given as an array of its 11 fields by position. Null is accepted here
    // for fields that may be left out.
    nlohmann::json const array_form = { "id-1", "creation", "image", "T", nullptr, nullptr, { { "k", 1 } }, nullptr,
        nullptr, nullptr, nullptr };
    auto saved = test.invoke("db_upsert_history", { { "record", array_form } });
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ((*saved)["id"], "id-1");

    struct Case {
        std::string_view name, command;
        nlohmann::json args;
        std::string_view error;
    };
    // Leaving recordKind out gives the default "creation", as the record helper relies on, but an
    // explicit null is refused.
    auto with_kind_null = record("x")["record"];
    with_kind_null["recordKind"] = nullptr;
    auto short_array = array_form;
    // Index 10 is the last of the 11 elements, so the array becomes one too short.
    short_array.erase(10);
    // Every message names the argument and the command before the reason. A limit of 2.5 is
    // refused and not rounded, and a list request may be null but not a string.
    Case const cases[] = {
        { "recordKind null", "db_upsert_history", { { "record", with_kind_null } },
            "invalid args `record` for command `db_upsert_history`: invalid type: null, expected a string" },
        { "array of 10", "db_upsert_history", { { "record", short_array } },
            "invalid args `record` for command `db_upsert_history`: invalid length 10, expected struct "
            "HistoryRecordInput with 11 elements" },
        { "not a record", "db_upsert_history", { { "record", 5 } },
            "invalid args `record` for command `db_upsert_history`: invalid type: integer `5`, expected struct "
            "HistoryRecordInput" },
        { "missing title", "db_upsert_history", { { "record", { { "id", "x" }, { "recordType", "image" }, { "snapshot", 1 } } } },
            "invalid args `record` for command `db_upsert_history`: missing field `title`" },
        { "fractional limit", "db_list_history", { { "request", { { "limit", 2.5 } } } },
            "invalid args `request` for command `db_list_history`: invalid type: floating point `2.5`, expected i64" },
        { "list request as string", "db_list_history", { { "request", "x" } },
            "invalid args `request` for command `db_list_history`: invalid type: string \"x\", expected struct "
            "ListHistoryRequest" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = test.invoke(std::string(c.command), c.args);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.error);
    }
}

TEST(Store, WriteLockShorterThanTheBusyTimeoutDelaysACommand)
{
    TestContext test;
    ASSERT_TRUE(test.invoke("db_list_history"));
    // Longer than any run, so that how soon the lock goes plays no part.
    CommandContext context = test.context();
    context.store_busy_timeout = std::chrono::hours(1);
    RawStore holder(test.data_dir());
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write. The lock is thus held before the thread that releases it starts.
    ASSERT_EQ(holder.execute("BEGIN IMMEDIATE"), SQLITE_OK);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.execute("COMMIT");
    });
    auto saved = testing::invoke_command(context, "db_upsert_history", record("waited"));
    // The thread uses holder by reference, and destroying a std::thread that was not joined ends
    // the process, so the join comes before anything else.
    release.join();
    EXPECT_TRUE(saved) << saved.error();
}

TEST(Store, WriteLockLongerThanTheBusyTimeoutFails)
{
    TestContext test;
    ASSERT_TRUE(test.invoke("db_list_history"));
    CommandContext context = test.context();
    // Set on a copy of the context, which is why the save goes through invoke_command and not
    // through test.invoke. The lock is released only after the save has answered, so waiting
    // longer could not help it.
    context.store_busy_timeout = std::chrono::milliseconds(200);
    RawStore holder(test.data_dir());
    ASSERT_EQ(holder.execute("BEGIN IMMEDIATE"), SQLITE_OK);
    auto started = std::chrono::steady_clock::now();
    auto saved = testing::invoke_command(context, "db_upsert_history", record("late"));
    auto waited = std::chrono::steady_clock::now() - started;
    holder.execute("ROLLBACK");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "io_error:database is locked");
    // Only a lower bound is checked: failing sooner would mean the time-out was not applied, while
    // an upper bound would depend on the load of the machine.
    EXPECT_GE(waited, context.store_busy_timeout);
}

}
