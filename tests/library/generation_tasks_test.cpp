/*
 * Tests the stored records of generation tasks through the commands that save and summarise them,
 * and through end_interrupted_tasks. A ClockedContext supplies a settable clock, so stamps can be
 * compared exactly. RawStore reads the database directly where a command's answer would not show
 * what was stored. Running tasks are ended in two ways: the summary command ends those started
 * over six hours ago, and end_interrupted_tasks ends them whatever their age.
 */
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "base/time_text.hpp"
#include "library/generation_tasks.hpp"
#include "library_context.hpp"

namespace tess {

using testing::ClockedContext;
using testing::RawStore;

namespace {

// Midnight UTC; the times written out in the tests are offsets from it.
auto const start_of_day = std::chrono::sys_days(std::chrono::June / 1 / 2026);

// Wraps the four fields these tests need in the command's argument shape. A key in extra overrides
// a default, as recordType does in several tests.
nlohmann::json task(std::string const& id, std::string const& status, nlohmann::json extra = nlohmann::json::object())
{
    nlohmann::json input = { { "id", id }, { "recordType", "image" }, { "stage", "outline" }, { "status", status } };
    input.update(extra);
    return { { "task", input } };
}

}

TEST(GenerationTasks, NewRunningTaskGetsOneStampAndEmptyFields)
{
    ClockedContext test(start_of_day + std::chrono::milliseconds(5));
    auto saved = test.invoke("db_upsert_generation_task", task("t", "running"));
    ASSERT_TRUE(saved) << saved.error();
    auto const stamp = "2026-06-01T00:00:00.005+00:00";
    // One reading of the clock serves the start, creation and update stamps. Fields that were not
    // given come back as null, except metadata, which becomes an empty object.
    EXPECT_EQ(*saved,
        (nlohmann::json { { "id", "t" }, { "historyId", nullptr }, { "recordType", "image" }, { "stage", "outline" },
            { "status", "running" }, { "title", nullptr }, { "error", nullptr }, { "metadata", nlohmann::json::object() },
            { "startedAt", stamp }, { "finishedAt", nullptr }, { "createdAt", stamp }, { "updatedAt", stamp } }));
    // Reads the column itself, to show that the empty object is really stored and not just filled
    // in for the answer.
    EXPECT_EQ(RawStore(test.data_dir()).query_text("SELECT metadata_json FROM generation_tasks"), "{}");
}

TEST(GenerationTasks, UpsertRules)
{
    ClockedContext test(start_of_day);
    auto const first_stamp = rfc3339_utc(start_of_day);
    ASSERT_TRUE(test.invoke("db_upsert_generation_task",
        task("t", "running", { { "title", "T" }, { "error", "e" }, { "metadata", { { "b", 1 }, { "a", 2 } } } })));
    // Moving the clock on separates stamps kept from the first save from those renewed by a later
    // one.
    test.clock.set(start_of_day + std::chrono::minutes(1));
    auto const later = rfc3339_utc(test.clock.now());

    struct Case {
        std::string_view name;
        nlohmann::json args;
        std::optional<std::string> finished_at;
    };
    // The cases save the same task in turn, so order matters: "running again clears it" needs the
    // finish stamp left by the case before. The start stamp stays that of the first save, even
    // when the first case sends one from the year 2000. The finishing words are matched exactly,
    // in lower case.
    Case const cases[] = {
        { "completed gets a finish stamp", task("t", "completed", { { "startedAt", "2000-01-01T00:00:00Z" } }), later },
        { "running again clears it", task("t", "running"), std::nullopt },
        { "canceled with one l is no finishing word", task("t", "canceled"), std::nullopt },
        { "capitalised is no finishing word", task("t", "Completed"), std::nullopt },
        { "cancelled finishes", task("t", "cancelled"), later },
        { "a given finish wins", task("t", "failed", { { "finishedAt", "2026-06-01T00:00:30.000Z" } }),
            "2026-06-01T00:00:30.000Z" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto saved = test.invoke("db_upsert_generation_task", c.args);
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_EQ((*saved)["startedAt"], first_stamp);
        EXPECT_EQ((*saved)["createdAt"], first_stamp);
        EXPECT_EQ((*saved)["updatedAt"], later);
        EXPECT_EQ((*saved)["finishedAt"], c.finished_at ? nlohmann::json(*c.finished_at) : nlohmann::json());
        // Omitted fields are cleared, not kept.
        EXPECT_TRUE((*saved)["title"].is_null());
        EXPECT_TRUE((*saved)["error"].is_null());
        EXPECT_EQ((*saved)["metadata"], nlohmann::json::object());
    }

    // An empty start counts as given and is stored as it is; the current time is filled in when
    // the field is absent.
    auto empty_start = test.invoke("db_upsert_generation_task", task("e", "running", { { "startedAt", "" } }));
    ASSERT_TRUE(empty_start);
    EXPECT_EQ((*empty_start)["startedAt"], "");
}

TEST(GenerationTasks, AHistoryIdWithoutRecordIsStoredAsNoLink)
{
    ClockedContext test;
    ASSERT_TRUE(test.invoke("db_upsert_history",
        { { "record", { { "id", "h" }, { "recordType", "image" }, { "title", "H" }, { "snapshot", 1 } } } }));
    auto linked = test.invoke("db_upsert_generation_task", task("t", "running", { { "historyId", "h" } }));
    ASSERT_TRUE(linked) << linked.error();
    EXPECT_EQ((*linked)["historyId"], "h");

    ASSERT_TRUE(test.invoke("db_delete_history", { { "request", { { "id", "h" } } } }));
    // Regression: the final status of a task whose record was deleted failed
    // on the foreign key, so the task stayed "running" and blocked new ones.
    auto finished = test.invoke("db_upsert_generation_task", task("t", "completed", { { "historyId", "h" } }));
    ASSERT_TRUE(finished) << finished.error();
    // The save succeeds by dropping the link to the deleted record, and the final status is kept.
    EXPECT_TRUE((*finished)["historyId"].is_null());
    EXPECT_EQ((*finished)["status"], "completed");
    // The task no longer counts as running, so it cannot hold back a new one.
    EXPECT_EQ(*test.invoke("db_running_task_summary"), (nlohmann::json { { "total", 0 }, { "byType", nlohmann::json::object() } }));
}

TEST(GenerationTasks, SummarySweepsTasksRunningOverSixHours)
{
    // Noon puts the six-hour limit at exactly 06:00:00, and the tasks below start just before or
    // just after it.
    ClockedContext test(start_of_day + std::chrono::hours(12));
    auto const now = test.clock.now();
    auto stamp = [&](std::chrono::system_clock::duration ago) { return rfc3339_utc(now - ago); };
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    // Starts at 05:59:59, one second too old.
    ASSERT_TRUE(test.invoke("db_upsert_generation_task", task("stale", "running", { { "startedAt", stamp(hours(6) + seconds(1)) } })));
    // This start is written with "Z" and milliseconds, unlike the "+00:00" form of rfc3339_utc, so
    // both forms must be compared correctly. The error and finish it already has must survive the
    // sweep.
    ASSERT_TRUE(test.invoke("db_upsert_generation_task",
        task("stale-page", "running", { { "startedAt", "2026-06-01T05:59:58.000Z" }, { "error", "" },
                                          { "finishedAt", "2026-06-01T06:00:00Z" } })));
    ASSERT_TRUE(test.invoke("db_upsert_generation_task",
        task("fresh", "running", { { "startedAt", stamp(hours(5) + minutes(59)) }, { "recordType", "poster" } })));
    ASSERT_TRUE(test.invoke("db_upsert_generation_task", task("fresh-page", "running", { { "startedAt", "2026-06-01T06:00:01.000Z" } })));
    // Far older than the limit but not running, so the sweep must pass it by.
    ASSERT_TRUE(test.invoke("db_upsert_generation_task", task("pending", "pending", { { "startedAt", "2000-01-01T00:00:00Z" } })));

    // The summary does the sweep itself before it counts, so the two stale tasks are already
    // missing from the total.
    auto summary = test.invoke("db_running_task_summary");
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(*summary, (nlohmann::json { { "total", 2 }, { "byType", { { "image", 1 }, { "poster", 1 } } } }));

    RawStore raw(test.data_dir());
    auto const row = [&](std::string const& id) {
        // Joining NULL to text in SQL gives NULL, so coalesce keeps the row readable. It also
        // tells a missing error from the empty one of "stale-page".
        return raw.query_text("SELECT status || '|' || coalesce(error, 'NULL') || '|' || coalesce(finished_at, 'NULL') || '|' "
                              "|| updated_at FROM generation_tasks WHERE id = '" + id + "'");
    };
    auto const now_text = rfc3339_utc(now);
    EXPECT_EQ(row("stale"), "failed|任务长时间未完成，已自动结束|" + now_text + "|" + now_text);
    // The sweep fills in an error and a finish where they are null; the empty error here counts as
    // present. The status and the update stamp change regardless.
    EXPECT_EQ(row("stale-page"), "failed||2026-06-01T06:00:00Z|" + now_text);
    // Eight characters cover the status and its separator, leaving the stamps out of the
    // comparison.
    EXPECT_EQ(row("pending").substr(0, 8), "pending|");
    EXPECT_EQ(row("fresh").substr(0, 8), "running|");
}

TEST(GenerationTasks, StartEndsEveryTaskAnEarlierRunLeftRunning)
{
    ClockedContext test(start_of_day + std::chrono::hours(1));
    ASSERT_TRUE(test.invoke("db_upsert_history",
        { { "record", { { "id", "h" }, { "recordType", "content_video" }, { "title", "H" }, { "snapshot", 1 } } } }));
    // ASSERT_TRUE returns from the enclosing function, here the lambda, so a failed save is
    // reported but does not stop the test.
    auto const save = [&](std::string const& id, std::string const& status, nlohmann::json extra) {
        ASSERT_TRUE(test.invoke("db_upsert_generation_task", task(id, status, std::move(extra))));
    };
    save("video-1", "running", { { "recordType", "content_video" }, { "historyId", "h" } });
    save("video-2", "running", { { "recordType", "content_video" }, { "startedAt", "2026-06-01T00:59:00.000Z" } });
    save("with-error", "running", { { "error", "网络错误" } });
    save("done", "completed", { { "finishedAt", "2026-06-01T00:30:00.000Z" } });
    save("stopped", "cancelled", { { "finishedAt", "2026-06-01T00:31:00.000Z" } });
    save("pending", "pending", nlohmann::json::object());
    // Confirms that three tasks are running beforehand and that the summary's own sweep leaves
    // them alone.
    ASSERT_EQ((*test.invoke("db_running_task_summary"))["total"], 3);

    // One hour on, the tasks are still far below the six-hour limit, so the summary's sweep cannot
    // be what ends them.
    test.clock.set(start_of_day + std::chrono::hours(2));
    auto const now = rfc3339_utc(test.clock.now());
    ASSERT_TRUE(end_interrupted_tasks(test.context()));

    EXPECT_EQ(*test.invoke("db_running_task_summary"), (nlohmann::json { { "total", 0 }, { "byType", nlohmann::json::object() } }));
    RawStore raw(test.data_dir());
    // The inner query sorts by id before group_concat joins the rows with line feeds, which lets
    // one string check the whole table.
    auto const rows = raw.query_text("SELECT group_concat(id || '|' || status || '|' || coalesce(error, '-') || '|'"
                                     " || coalesce(finished_at, '-') || '|' || updated_at, char(10))"
                                     " FROM (SELECT * FROM generation_tasks ORDER BY id)");
    auto const earlier = rfc3339_utc(start_of_day + std::chrono::hours(1));
    // Tasks that were not running keep their old update stamp, which shows that their rows were
    // not touched. "with-error" keeps its own message; the two videos had none and get the one
    // about the interrupted run.
    EXPECT_EQ(rows,
        "done|completed|-|2026-06-01T00:30:00.000Z|" + earlier + "\n"
        "pending|pending|-|-|" + earlier + "\n"
        "stopped|cancelled|-|2026-06-01T00:31:00.000Z|" + earlier + "\n"
        "video-1|failed|应用已退出，任务已中断|" + now + "|" + now + "\n"
        "video-2|failed|应用已退出，任务已中断|" + now + "|" + now + "\n"
        "with-error|failed|网络错误|" + now + "|" + now);
    // Ending a task must not cut its link to the history record.
    EXPECT_EQ(raw.query_text("SELECT history_id FROM generation_tasks WHERE id = 'video-1'"), "h");
}

TEST(GenerationTasks, StartLeavesAFolderWithoutAStoreWithoutOne)
{
    // Ending the tasks of the last run created the store, which held the page's first requests back.
    ClockedContext test(start_of_day);
    // With no store there is nothing to end, and that counts as success.
    ASSERT_TRUE(end_interrupted_tasks(test.context()));
    EXPECT_FALSE(std::filesystem::exists(test.data_dir() / "tessellarium.sqlite3"));
}

TEST(GenerationTasks, SummaryKeysComeInDeclaredOrder)
{
    RunningTaskSummary summary { 3, { { "image", 2 }, { "poster", 1 } } };
    // Compares text because key order is the point: "total" comes first, although sorting by name
    // would put "byType" before it.
    EXPECT_EQ(dump_json(running_task_summary_json(summary)), R"({"total":3,"byType":{"image":2,"poster":1}})");
    EXPECT_EQ(dump_json(running_task_summary_json({})), R"({"total":0,"byType":{}})");
}

TEST(GenerationTasks, InputIsDecodedBeforeTheCommandRuns)
{
    ClockedContext test;
    // A task may also be given as an array, its fields taken by position: id, historyId,
    // recordType, stage and status, then five that may be null.
    auto array_form = test.invoke("db_upsert_generation_task",
        { { "task", { "t", nullptr, "image", "outline", "running", nullptr, nullptr, nullptr, nullptr, nullptr } } });
    ASSERT_TRUE(array_form) << array_form.error();
    // Positions cannot be left out, so three elements are refused even though the object form may
    // omit optional fields.
    auto short_array = test.invoke("db_upsert_generation_task", { { "task", { "t", nullptr, "image" } } });
    EXPECT_EQ(short_array.error(), "invalid args `task` for command `db_upsert_generation_task`: invalid length 3, "
                                   "expected struct GenerationTaskInput with 10 elements");
    // The object form names the first required field it lacks, and the message also says which
    // argument and command were at fault.
    auto no_stage = test.invoke("db_upsert_generation_task",
        { { "task", { { "id", "t" }, { "recordType", "image" }, { "status", "running" } } } });
    EXPECT_EQ(no_stage.error(), "invalid args `task` for command `db_upsert_generation_task`: missing field `stage`");
}

}
