#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "library_context.hpp"
#include "shell/event_log.hpp"

namespace tess {

namespace {

nlohmann::json record(std::string const& id)
{
    return { { "record", { { "id", id }, { "recordType", "image" }, { "title", id },
                             { "snapshot", { { "inputContent", std::string(2000, 'x') } } } } } };
}

}

// Every store command opens its own connection; other connections (another
// instance, a tool) and the task commands' file and log writes go on at the
// same time. The busy time-out must absorb every write lock they meet.
TEST(StoreConcurrency, BurstOfWritersLosesNoRow)
{
    testing::TestContext test;
    ASSERT_TRUE(test.invoke("db_list_history"));

    std::atomic<bool> stop { false };
    std::atomic<int> failures { 0 };
    std::thread background([&] {
        for (int index = 0; !stop; ++index) {
            auto uploaded = test.invoke("upload_file", { { "request", { { "name", "a.png" }, { "bytes", { 1, 2, 3 } } } } });
            if (!uploaded || !append_log(test.context(), "test.progress", { { "index", index } }))
                ++failures;
        }
    });

    // A writer may time out on the busy lock when the machine is overloaded;
    // that is reported, never silent. What must hold is that every save that
    // answered success is in the store.
    std::atomic<int> saved { 0 };
    auto save = [&](std::string const& id) {
        auto answer = test.invoke("db_upsert_history", record(id));
        if (answer)
            ++saved;
        else if (answer.error() != "io_error:database is locked")
            ADD_FAILURE() << answer.error();
    };
    constexpr int other_writers = 8;
    constexpr int rows_per_writer = 100;
    std::vector<std::thread> writers;
    for (int writer = 0; writer < other_writers; ++writer) {
        writers.emplace_back([&, writer] {
            for (int index = 0; index < rows_per_writer; ++index)
                save("w" + std::to_string(writer) + "-" + std::to_string(index));
        });
    }
    for (int index = 0; index < 200; ++index)
        save("main-" + std::to_string(index));
    for (auto& writer : writers)
        writer.join();
    stop = true;
    background.join();

    EXPECT_EQ(failures, 0);
    EXPECT_GT(saved, 0);
    testing::RawStore raw(test.data_dir());
    EXPECT_EQ(raw.query_text("SELECT count(*) FROM records"), std::to_string(saved.load()));
}

}
