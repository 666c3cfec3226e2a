// The store's list and save commands over a large library, against the
// same SELECT run by the sqlite3 command-line shell on the same file.
//
//   store_bench [records=10000] [payload_bytes=20000] [runs=15]
//
// Each figure is the median of the runs; a command's time includes writing
// its answer as the JSON text the page receives.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "library/history_record.hpp"
#include "library/store.hpp"
#include "shell/text.hpp"
#include "support/test_context.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// A snapshot shaped like the page's: a few fields, Chinese and ASCII text,
// media references; about `bytes` long.
nlohmann::json snapshot(int index, std::size_t bytes, std::string const& uploads = "/data/uploads")
{
    std::string text;
    char const* words[] = { "海边的日落 ", "sunset over the sea ", "咖啡与书 ", "city walk ", "春天的花 " };
    for (int word = index; text.size() < bytes; ++word)
        text += words[word % 5];
    return { { "contentType", "image" }, { "inputContent", text },
        { "outlineData", { { "articleTitle", "Title " + std::to_string(index) }, { "pages", { { { "title", "p1" } } } } } },
        { "finalContent", { { "mediaItems", { { { "url", uploads + "/upload-" + std::to_string(index) + ".png" },
                                                  { "status", "completed" } } } } } },
        { "marker", index % 20 == 0 ? "needle-marker" : "plain" } };
}

void fill_store(tess::CommandContext const& context, int records, std::size_t payload_bytes)
{
    auto database = tess::open_database(context).value();
    sqlite3_exec(database.handle(), "BEGIN", nullptr, nullptr, nullptr);
    for (int index = 0; index < records; ++index) {
        auto insert = database
                          .prepare("INSERT INTO records (id, record_kind, record_type, title, payload_json, created_at,"
                                   " updated_at) VALUES (?1, 'creation', 'image', ?2, ?3, ?4, ?4)")
                          .value();
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "2026-01-01T00:%02d:%02d.%03d+00:00", index / 60000 % 60, index / 1000 % 60,
            index % 1000);
        (void)insert.bind_text(1, "history-" + std::to_string(index));
        (void)insert.bind_text(2, "Record " + std::to_string(index));
        (void)insert.bind_text(3, tess::value_to_db_json(snapshot(index, payload_bytes)));
        (void)insert.bind_text(4, stamp);
        (void)insert.run();
    }
    sqlite3_exec(database.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

struct CommandTimes {
    double answer_ms; // the command's JSON value
    double text_ms;   // and its text
    std::size_t text_bytes;
};

CommandTimes time_command(tess::testing::TestContext const& test, std::string const& name, nlohmann::json const& args,
    int runs)
{
    std::vector<double> answers, texts;
    std::size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        auto answer = test.invoke(name, args);
        answers.push_back(milliseconds_since(start));
        auto text = tess::dump_json(answer.value());
        texts.push_back(milliseconds_since(start));
        bytes = text.size();
    }
    return { median(answers), median(texts), bytes };
}

double time_shell(std::filesystem::path const& file, std::string const& sql, int runs, std::size_t* output_bytes)
{
    auto command = "sqlite3 '" + file.string() + "' \"" + sql + "\"";
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        std::FILE* pipe = ::popen(command.c_str(), "r");
        std::size_t total = 0;
        char buffer[65536];
        for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            total += read;
        ::pclose(pipe);
        times.push_back(milliseconds_since(start));
        *output_bytes = total;
    }
    return median(times);
}

}

int main(int argc, char** argv)
{
    int const records = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::size_t const payload_bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20000;
    int const runs = argc > 3 ? std::atoi(argv[3]) : 15;

    tess::testing::TestContext test;
    auto fill_start = Clock::now();
    fill_store(test.context(), records, payload_bytes);
    auto const file = test.data_dir() / "tessellarium.sqlite3";
    std::cout << "store: " << records << " records of ~" << payload_bytes << " bytes, "
              << std::filesystem::file_size(file) / (1024 * 1024) << " MiB, filled in " << milliseconds_since(fill_start)
              << " ms\n";

    auto const columns = std::string(tess::history_record_columns);
    struct Case {
        std::string name;
        nlohmann::json args;
        std::string sql;
    };
    std::vector<Case> const cases = {
        { "list, limit 200", { { "request", { { "limit", 200 } } } },
            "SELECT " + columns + " FROM records WHERE record_kind = 'creation' ORDER BY updated_at DESC LIMIT 200" },
        { "search 'needle-marker', limit 200", { { "request", { { "query", "needle-marker" }, { "limit", 200 } } } },
            "SELECT " + columns
                + " FROM records WHERE record_kind = 'creation' AND (lower(title) LIKE '%needle-marker%'"
                  " OR lower(coalesce(summary, '')) LIKE '%needle-marker%' OR lower(record_type) LIKE '%needle-marker%'"
                  " OR lower(payload_json) LIKE '%needle-marker%') ORDER BY updated_at DESC LIMIT 200" },
    };
    for (auto const& c : cases) {
        std::size_t shell_bytes = 0;
        auto command = time_command(test, "db_list_history", c.args, runs);
        double shell_ms = time_shell(file, c.sql, runs, &shell_bytes);
        std::printf("%s\n  db_list_history %.2f ms as a value, %.2f ms as text (%zu bytes)\n"
                    "  sqlite3 shell   %.2f ms (%zu bytes)\n  ratio (text) %.2f\n",
            c.name.c_str(), command.answer_ms, command.text_ms, command.text_bytes, shell_ms, shell_bytes,
            command.text_ms / shell_ms);
    }

    std::vector<double> opens;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        auto database = tess::open_database(test.context());
        opens.push_back(milliseconds_since(start));
    }
    std::printf("open_database alone (connection, WAL, schema check): median %.2f ms\n", median(opens));

    auto const uploads = test.data_dir() / "uploads";
    std::filesystem::create_directories(uploads);
    std::vector<double> upserts;
    for (int index = 0; index < 200; ++index) {
        nlohmann::json args = { { "record", { { "id", "bench-" + std::to_string(index) }, { "recordType", "image" },
                                                { "title", "Bench" },
                                                { "snapshot", snapshot(index, payload_bytes, uploads.string()) } } } };
        std::ofstream(uploads / ("upload-" + std::to_string(index) + ".png")) << "png";
        auto start = Clock::now();
        auto answer = test.invoke("db_upsert_history", args);
        (void)tess::dump_json(answer.value());
        upserts.push_back(milliseconds_since(start));
    }
    std::printf("db_upsert_history (new id, ~%zu-byte snapshot): median %.2f ms per call\n", payload_bytes, median(upserts));

    // A delete reads every other record's snapshot to see which of the
    // deleted record's cached files are still referred to.
    std::vector<double> deletes;
    for (int index = 0; index < std::min(runs, 5); ++index) {
        auto start = Clock::now();
        auto answer = test.invoke("db_delete_history", { { "request", { { "id", "bench-" + std::to_string(index) } } } });
        (void)answer.value();
        deletes.push_back(milliseconds_since(start));
    }
    std::printf("db_delete_history (record with a cached file): median %.2f ms per call\n", median(deletes));
    return 0;
}
