// Costs the shell adds to every command: the dispatch round trip of a task
// command, argument decoding, a log line and a settings parse.

#include <benchmark/benchmark.h>

#include "shell/event_log.hpp"
#include "shell/record_reader.hpp"
#include "support/test_context.hpp"

namespace {

// The first call is made before the loop, so whatever only a first call has to set up stays out of
// the figure.
void task_command_round_trip(benchmark::State& state)
{
    tess::testing::TestContext test;
    (void)test.invoke("get_device_id");
    for (auto _ : state)
        benchmark::DoNotOptimize(test.invoke("get_device_id", { { "preferred", "x" } }));
}
BENCHMARK(task_command_round_trip);

tess::FieldRule const fields[] = {
    { "id", tess::FieldType::text },
    { "title", tess::FieldType::text },
    { "snapshot", tess::FieldType::json },
    { "unread", tess::FieldType::boolean, tess::Presence::optional },
};
tess::RecordShape const shape { "HistoryRecordInput", fields };

void record_decoding(benchmark::State& state)
{
    // Built once outside the loop, so only the decoding is timed, not the making of the JSON.
    nlohmann::json value = { { "id", "history-1" }, { "title", "标题" }, { "unread", true },
        { "snapshot", { { "input", std::string(static_cast<std::size_t>(state.range(0)), 'x') } } } };
    for (auto _ : state)
        benchmark::DoNotOptimize(tess::read_record(value, shape));
}
// The argument is the length of the snapshot's input string, to show how decoding cost changes
// from 100 to 100,000 characters.
BENCHMARK(record_decoding)->Arg(100)->Arg(100'000);

void event_log_line(benchmark::State& state)
{
    tess::testing::TestContext test;
    nlohmann::json data = { { "model", "gpt-image-2" }, { "prompt", std::string(400, 'x') } };
    for (auto _ : state)
        benchmark::DoNotOptimize(tess::append_log(test.context(), "image.asset.request", data));
}
BENCHMARK(event_log_line);

// The settings text is fetched inside the loop, so the cost of compiled_settings_text() is counted
// along with the parse.
void settings_parse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tess::parse_env_text(tess::compiled_settings_text()));
}
BENCHMARK(settings_parse);

}
