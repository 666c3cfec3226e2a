/*
 * Runs the command-line tool as a new process for each command and checks its exit status and JSON
 * answer. Between calls, state lives only in the temporary data directory that the Invoker owns,
 * so each step also shows that the one before it was written to disk. The steps form one story and
 * their order matters: later ones need the records, the locked title and the cached files left by
 * earlier ones.
 */
#include <gtest/gtest.h>

#include "base/time_text.hpp"
#include "library_context.hpp"
#include "support/run_command.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

struct Run {
    int status;
    nlohmann::json answer;
};

// Runs the command-line tool on one data directory, as the acceptance
// checks do; the JSON argument is passed single-quoted.
class Invoker {
public:
    Run operator()(std::string const& name, nlohmann::json const& args = nlohmann::json::object()) const
    {
        // The shell leaves double quotes alone inside single quotes, but a single quote within the
        // arguments would end the quoting, so tests must not pass one. Error output is dropped to
        // leave only the answer for the parser.
        auto command = std::string(TESS_INVOKE_PATH) + " --data-dir '" + m_dir.path().string() + "' " + name + " '"
            + args.dump() + "' 2>/dev/null";
        auto run = testing::run_command(command);
        // With exceptions turned off, output that is not JSON gives a discarded value and the
        // parse does not throw.
        return { run.status, nlohmann::json::parse(run.output, nullptr, false) };
    }
    std::filesystem::path const& data_dir() const { return m_dir.path(); }

private:
    testing::TempDir m_dir;
};

// The update time is given explicitly so that the list order does not depend on how fast the
// processes run.
nlohmann::json save(std::string const& id, std::string const& title, nlohmann::json snapshot,
    std::string const& updated_at)
{
    return { { "record", { { "id", id }, { "recordType", "image" }, { "title", title }, { "snapshot", snapshot },
                             { "updatedAt", updated_at } } } };
}

std::filesystem::path cached(Invoker const& invoke, std::string const& name)
{
    return testing::write_cached_file(invoke.data_dir(), name);
}

}

TEST(LibraryThroughTessInvoke, RecordsTasksAndFiles)
{
    Invoker invoke;
    auto only_first = cached(invoke, "first-only.png");
    auto shared = cached(invoke, "shared.png");
    ASSERT_EQ(invoke("db_upsert_history",
                  save("first", "First", { { "imageUrl", only_first.string() }, { "coverUrl", shared.string() } },
                      "2026-01-01T00:00:00Z"))
                  .status,
        0);
    ASSERT_EQ(invoke("db_upsert_history",
                  save("second", "Second", { { "inputContent", "海边的日落 sunset" }, { "url", "file://" + shared.string() } },
                      "2026-01-02T00:00:00Z"))
                  .status,
        0);

    auto listed = invoke("db_list_history");
    ASSERT_EQ(listed.status, 0);
    ASSERT_EQ(listed.answer.size(), 2u);
    EXPECT_EQ(listed.answer[0]["id"], "second");
    auto found = invoke("db_list_history", { { "request", { { "query", "日落" } } } });
    ASSERT_EQ(found.answer.size(), 1u);
    EXPECT_EQ(found.answer[0]["id"], "second");

    // Rename locks the title; a later save keeps it.
    EXPECT_EQ(invoke("db_rename_history", { { "request", { { "id", "first" }, { "title", "  My plan  " } } } }).answer, true);
    // This save also leaves out coverUrl, so from here on "first" refers to first-only.png alone.
    auto resaved = invoke("db_upsert_history", save("first", "Derived title", { { "imageUrl", only_first.string() } },
                                                   "2026-01-03T00:00:00Z"));
    EXPECT_EQ(resaved.answer["title"], "My plan");
    EXPECT_EQ(resaved.answer["titleLocked"], true);

    auto copy = invoke("db_duplicate_history", { { "request", { { "id", "second" } } } });
    EXPECT_EQ(copy.answer["title"], "Second 副本");
    EXPECT_TRUE(copy.answer["id"].get<std::string>().starts_with("history-"));
    EXPECT_EQ(invoke("db_duplicate_history", { { "request", { { "id", "nobody" } } } }).answer, nullptr);

    EXPECT_EQ(invoke("db_mark_history_read", { { "request", { { "id", "second" } } } }).answer, true);
    EXPECT_EQ(invoke("db_get_active_history_id").answer, "");
    // The id is kept as given, spaces included, and need not name a record, whereas the renamed
    // title above was trimmed. Null clears it, and an empty string means that none is set.
    EXPECT_EQ(invoke("db_set_active_history_id", { { "request", { { "id", " first " } } } }).answer, true);
    EXPECT_EQ(invoke("db_get_active_history_id").answer, " first ");
    EXPECT_EQ(invoke("db_set_active_history_id", { { "request", { { "id", nullptr } } } }).answer, true);
    EXPECT_EQ(invoke("db_get_active_history_id").answer, "");

    // Deleting "first" removes the file only it referred to; the copy of
    // "second" and "second" itself still refer to the shared one.
    EXPECT_EQ(invoke("db_delete_history", { { "request", { { "id", "first" } } } }).answer, true);
    EXPECT_FALSE(std::filesystem::exists(only_first));
    EXPECT_TRUE(std::filesystem::exists(shared));

    // Both tasks have the status "running", but one started more than six hours ago is no longer
    // counted. The summary is therefore one poster and no image.
    auto long_ago = rfc3339_utc(std::chrono::system_clock::now() - std::chrono::hours(6) - std::chrono::seconds(5));
    ASSERT_EQ(invoke("db_upsert_generation_task",
                  { { "task", { { "id", "old" }, { "recordType", "image" }, { "stage", "outline" },
                                  { "status", "running" }, { "startedAt", long_ago } } } })
                  .status,
        0);
    ASSERT_EQ(invoke("db_upsert_generation_task",
                  { { "task", { { "id", "new" }, { "recordType", "poster" }, { "stage", "outline" },
                                  { "status", "running" } } } })
                  .status,
        0);
    EXPECT_EQ(invoke("db_running_task_summary").answer,
        (nlohmann::json { { "total", 1 }, { "byType", { { "poster", 1 } } } }));

    // Without arguments the tool receives {}, so the request key is missing. A failure exits with
    // 1 and still prints its message as a JSON string.
    auto rejected = invoke("db_rename_history");
    EXPECT_EQ(rejected.status, 1);
    EXPECT_EQ(rejected.answer,
        "invalid args `request` for command `db_rename_history`: command db_rename_history missing required key request");

    auto refused = invoke("open_file", { { "path", "/etc/hostname" } });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.answer,
        "io_error:refusing to open /etc/hostname: only files inside the Tessellarium cache are opened");
}

}
