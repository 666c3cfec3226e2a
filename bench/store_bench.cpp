// The store's list, delete and save commands over a large library.
//
//   store_bench [records=10000] [payload_bytes=20000] [rounds=7]
//
// Goals, each over alternating rounds (min / median / max):
//  - a cold `tess-invoke db_list_history` (a process of its own) at most as
//    long as a cold `sqlite3 -json` running the command's own SELECT: the
//    same work, JSON text out. sqlite3's plain list mode is printed beside
//    it for scale only;
//  - the command in this process, up to the text the page receives, at most
//    twice a one-pass writer of the same text over the same SELECT;
//  - every delete of a record with a cached file within 50 ms, the first
//    included (max).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "child_run.hpp"
#include "library/file_name_index.hpp"
#include "library/history_record.hpp"
#include "library/store.hpp"
#include "rounds.hpp"
#include "support/test_context.hpp"

namespace {

using bench::Clock;
using bench::milliseconds_since;

// A snapshot shaped like the page's: a few fields, text in Chinese as users
// write it (with some ASCII), media references; about `bytes` long.
nlohmann::json snapshot(int index, std::size_t bytes, std::string const& uploads = "/data/uploads")
{
    std::string text;
    char const* words[] = { "海边的日落，", "今天分享一家咖啡与书的小店。", "城市漫步 city walk ", "春天的花开了！",
        "第3期：周末去哪儿玩？" };
    for (int word = index; text.size() < bytes; ++word)
        text += words[word % 5];
    return { { "contentType", "image" }, { "inputContent", text },
        { "outlineData", { { "articleTitle", "Title " + std::to_string(index) }, { "pages", { { { "title", "p1" } } } } } },
        { "finalContent", { { "mediaItems", { { { "url", uploads + "/upload-" + std::to_string(index) + ".png" }, { "status", "completed" } } } } } },
        { "marker", index % 20 == 0 ? "needle-marker" : "plain" } };
}

void fill_store(tess::CommandContext const& context, int records, std::size_t payload_bytes)
{
    auto database = tess::open_database(context).value();
    sqlite3_exec(database.handle(), "BEGIN", nullptr, nullptr, nullptr);
    auto insert = database
                      .prepare("INSERT INTO records (id, record_kind, record_type, title, payload_json, created_at,"
                               " updated_at) VALUES (?1, 'creation', 'image', ?2, ?3, ?4, ?4)")
                      .value();
    for (int index = 0; index < records; ++index) {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "2026-01-01T00:%02d:%02d.%03d+00:00", index / 60000 % 60, index / 1000 % 60,
            index % 1000);
        (void)insert.bind_text(1, "history-" + std::to_string(index));
        (void)insert.bind_text(2, "Record " + std::to_string(index));
        (void)insert.bind_text(3, tess::value_to_db_json(snapshot(index, payload_bytes)));
        (void)insert.bind_text(4, stamp);
        (void)insert.run();
        (void)insert.reset();
    }
    sqlite3_exec(database.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

// The least work that writes the list's text: the same connection set-up
// and SELECT, each column copied once, for this bench's records, which need
// no escaping and no checks.
std::string one_pass_list(tess::CommandContext const& context, std::string const& sql)
{
    auto database = tess::open_database(context).value();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database.handle(), sql.c_str(), -1, &statement, nullptr);
    auto text_at = [&](int column) {
        return std::string_view(reinterpret_cast<char const*>(sqlite3_column_text(statement, column)),
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    };
    auto flag = [&](int column) { return sqlite3_column_int64(statement, column) != 0 ? "true" : "false"; };
    std::string text = "[";
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (text.size() > 1)
            text += ',';
        else
            text.reserve(220 * 200 * 100);
        text += "{\"id\":\"";
        text += text_at(0);
        text += "\",\"recordKind\":\"";
        text += text_at(1);
        text += "\",\"recordType\":\"";
        text += text_at(2);
        text += "\",\"title\":\"";
        text += text_at(3);
        text += "\",\"titleLocked\":";
        text += flag(4);
        text += ",\"summary\":null,\"snapshot\":";
        text += text_at(6);
        text += ",\"status\":\"";
        text += text_at(7);
        text += "\",\"unread\":";
        text += flag(8);
        text += ",\"createdAt\":\"";
        text += text_at(9);
        text += "\",\"updatedAt\":\"";
        text += text_at(10);
        text += "\"}";
    }
    sqlite3_finalize(statement);
    return text + "]";
}

std::string waiting_count(tess::CommandContext const& context)
{
    auto database = tess::open_database(context).value();
    auto count = database.prepare("SELECT count(*) FROM record_file_names_waiting").value();
    (void)count.step();
    return std::to_string(count.integer(0).value_or(-1));
}

// Indexes what waits, in the steps saves and deletes take.
void index_waiting_records(tess::CommandContext const& context)
{
    auto database = tess::open_database(context).value();
    std::vector<double> steps;
    auto const start = Clock::now();
    for (bool done = false; !done;) {
        auto const step_start = Clock::now();
        done = tess::in_write_transaction(database, [&] { return tess::index_waiting_records(database); }).value();
        steps.push_back(milliseconds_since(step_start));
    }
    std::printf("indexing the rest, %zu steps: %s each, %.0f ms in all\n", steps.size(),
        bench::text(bench::spread(steps), "ms").c_str(), milliseconds_since(start));
}

struct ListCase {
    std::string name;
    nlohmann::json args;
    std::string sql;
};

void compare_cold(ListCase const& c, std::filesystem::path const& data_dir, int rounds)
{
    auto const file = (data_dir / "tessellarium.sqlite3").string();
    std::vector<double> command, json_mode, plain_mode, command_cpu, json_mode_cpu;
    for (int round = 0; round < rounds; ++round) {
        auto ours = bench::run_child({ TESS_INVOKE_PATH, "--data-dir", data_dir.string(), "db_list_history", c.args.dump() });
        auto json = bench::run_child({ "sqlite3", "-json", file, c.sql });
        command.push_back(ours.milliseconds);
        command_cpu.push_back(ours.cpu_milliseconds);
        json_mode.push_back(json.milliseconds);
        json_mode_cpu.push_back(json.cpu_milliseconds);
        plain_mode.push_back(bench::run_child({ "sqlite3", file, c.sql }).milliseconds);
    }
    std::printf("%s, cold processes (%d alternating rounds)\n", c.name.c_str(), rounds);
    std::printf("  tess-invoke db_list_history  %s\n", bench::text(bench::spread(command), "ms").c_str());
    std::printf("  sqlite3 -json, same SELECT   %s\n", bench::text(bench::spread(json_mode), "ms").c_str());
    std::printf("  sqlite3 list mode (no JSON, for scale) %s\n", bench::text(bench::spread(plain_mode), "ms").c_str());
    bench::print_goal("command / sqlite3 -json", bench::ratios(command, json_mode), 1.0);
    std::printf("  cpu time: tess-invoke %s, sqlite3 -json %s\n", bench::text(bench::spread(command_cpu), "ms").c_str(),
        bench::text(bench::spread(json_mode_cpu), "ms").c_str());
}

// What starting each program costs before any work: tess-invoke maps the
// C++ runtime, SQLite, PCRE2 and libsodium (the rest is loaded by the
// commands that call it), the sqlite3 shell SQLite, readline and zlib.
void compare_start_up(std::filesystem::path const& data_dir, int rounds)
{
    auto const file = (data_dir / "tessellarium.sqlite3").string();
    std::vector<double> command, shell, command_cpu, shell_cpu;
    for (int round = 0; round < rounds; ++round) {
        auto ours = bench::run_child({ TESS_INVOKE_PATH, "--data-dir", data_dir.string(), "db_get_active_history_id" });
        auto theirs = bench::run_child({ "sqlite3", file, "SELECT 1" });
        command.push_back(ours.milliseconds);
        command_cpu.push_back(ours.cpu_milliseconds);
        shell.push_back(theirs.milliseconds);
        shell_cpu.push_back(theirs.cpu_milliseconds);
    }
    std::printf("start-up alone, cold processes (%d alternating rounds)\n", rounds);
    std::printf("  tess-invoke db_get_active_history_id  %s\n", bench::text(bench::spread(command), "ms").c_str());
    std::printf("  sqlite3 'SELECT 1'                    %s\n", bench::text(bench::spread(shell), "ms").c_str());
    std::printf("  cpu time: tess-invoke %s, sqlite3 %s\n", bench::text(bench::spread(command_cpu), "ms").c_str(),
        bench::text(bench::spread(shell_cpu), "ms").c_str());
}

void compare_in_process(ListCase const& c, tess::testing::TestContext const& test, int rounds)
{
    std::vector<double> command, floor;
    std::string command_text, floor_text;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        command_text = tess::testing::answer_text(test.context(), "db_list_history", c.args);
        command.push_back(milliseconds_since(start));
        start = Clock::now();
        floor_text = one_pass_list(test.context(), c.sql);
        floor.push_back(milliseconds_since(start));
    }
    std::printf("%s, in this process, up to the answer's text (%zu bytes; floor's text %s)\n", c.name.c_str(),
        command_text.size(), command_text == floor_text ? "identical" : "DIFFERS");
    std::printf("  db_list_history              %s\n", bench::text(bench::spread(command), "ms").c_str());
    std::printf("  one-pass writer (the floor)  %s\n", bench::text(bench::spread(floor), "ms").c_str());
    bench::print_goal("command / floor", bench::ratios(command, floor), 2.0);
}

}

int main(int argc, char** argv)
{
    int const records = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::size_t const payload_bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20000;
    int const rounds = std::max(5, argc > 3 ? std::atoi(argv[3]) : 7);

    tess::testing::TestContext test;
    auto fill_start = Clock::now();
    fill_store(test.context(), records, payload_bytes);
    auto const file = test.data_dir() / "tessellarium.sqlite3";
    std::printf("store: %d records of ~%zu bytes, %ju MiB, filled in %.0f ms\n", records, payload_bytes,
        static_cast<std::uintmax_t>(std::filesystem::file_size(file) / (1024 * 1024)), milliseconds_since(fill_start));

    auto const columns = std::string(tess::history_list_columns);
    std::vector<ListCase> const cases = {
        { "list, limit 200", { { "request", { { "limit", 200 } } } },
            "SELECT " + columns + " FROM records WHERE record_kind = 'creation' ORDER BY updated_at DESC LIMIT 200" },
        { "search 'needle-marker', limit 200", { { "request", { { "query", "needle-marker" }, { "limit", 200 } } } },
            "SELECT " + columns
                + " FROM records WHERE record_kind = 'creation' AND (lower(title) LIKE '%needle-marker%'"
                  " OR lower(coalesce(summary, '')) LIKE '%needle-marker%' OR lower(record_type) LIKE '%needle-marker%'"
                  " OR lower(payload_json) LIKE '%needle-marker%') ORDER BY updated_at DESC LIMIT 200" },
    };
    compare_start_up(test.data_dir(), rounds);
    for (auto const& c : cases) {
        compare_cold(c, test.data_dir(), rounds);
        compare_in_process(c, test, rounds);
    }

    auto const uploads = test.data_dir() / "uploads";
    std::filesystem::create_directories(uploads);
    std::vector<double> upserts;
    for (int index = 0; index < 200; ++index) {
        nlohmann::json args = { { "record", { { "id", "bench-" + std::to_string(index) }, { "recordType", "image" }, { "title", "Bench" }, { "snapshot", snapshot(index, payload_bytes, uploads.string()) } } } };
        std::ofstream(uploads / ("upload-" + std::to_string(index) + ".png")) << "png";
        auto start = Clock::now();
        (void)tess::testing::answer_text(test.context(), "db_upsert_history", args);
        upserts.push_back(milliseconds_since(start));
    }
    std::printf("db_upsert_history (~%zu-byte snapshot, new id): %s\n", payload_bytes,
        bench::text(bench::spread(upserts), "ms").c_str());

    // A delete reads the file-name index. The fill wrote its rows as another
    // program would, so they wait to be indexed: a delete then indexes one
    // bounded step and keeps its files for later; saves and deletes index
    // the rest.
    auto delete_record = [&](int index, bool removes_file) {
        auto start = Clock::now();
        auto answer = tess::testing::answer_text(test.context(), "db_delete_history",
            { { "request", { { "id", "bench-" + std::to_string(index) } } } });
        auto const milliseconds = milliseconds_since(start);
        if (answer != "true")
            std::printf("delete failed: %s\n", answer.c_str());
        if (removes_file && std::filesystem::exists(uploads / ("upload-" + std::to_string(index) + ".png")))
            std::printf("delete kept a file no other record names\n");
        return milliseconds;
    };
    auto const waiting = waiting_count(test.context());
    std::printf("db_delete_history, first after the fill and the saves, %s records waiting to be indexed: %.1f ms\n",
        waiting.c_str(), delete_record(0, false));
    index_waiting_records(test.context());
    // The first delete once indexed also decides on the file the first one kept.
    std::vector<double> deletes { delete_record(1, true) };
    if (std::filesystem::exists(uploads / "upload-0.png"))
        std::printf("the file the first delete kept stayed once the index was done\n");
    for (int index = 2; index <= rounds; ++index) {
        // A save between deletes, as in use.
        nlohmann::json args = { { "record", { { "id", "bench-199" }, { "recordType", "image" }, { "title", "Bench" }, { "snapshot", snapshot(1000 + index, payload_bytes, uploads.string()) } } } };
        (void)tess::testing::answer_text(test.context(), "db_upsert_history", args);
        deletes.push_back(delete_record(index, true));
    }
    auto spread = bench::spread(deletes);
    std::printf("db_delete_history, record with a cached file, the first once indexed and then a save between: %s;"
                " goal <= 50 ms: %s (%.2f x)\n",
        bench::text(spread, "ms").c_str(), spread.max <= 50 ? "met" : "NOT met", spread.max / 50);
    return 0;
}
