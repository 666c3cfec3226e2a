#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/command_table.hpp"

namespace tess {

// A task running longer than this is ended by the next summary.
inline constexpr std::chrono::seconds stale_task_limit { 21600 };
inline constexpr std::string_view stale_task_error = "任务长时间未完成，已自动结束";
// The error of a task that an earlier run of the program left running.
inline constexpr std::string_view interrupted_task_error = "应用已退出，任务已中断";

// One row of `generation_tasks` as the upsert answers it.
struct GenerationTaskRow {
    std::string id;
    std::optional<std::string> history_id;
    std::string record_type;
    std::string stage;
    std::string status;
    std::optional<std::string> title;
    std::optional<std::string> error;
    // The stored metadata as JSON text ("{}" when it does not parse).
    std::string metadata;
    std::string started_at;
    std::optional<std::string> finished_at;
    std::string created_at;
    std::string updated_at;
};

struct RunningTaskSummary {
    std::int64_t total { 0 };
    std::map<std::string, std::int64_t> by_type;
};

// Every key written, in declared order; dump_json writes them as text.
nlohmann::json generation_task_json(GenerationTaskRow const&);
nlohmann::json running_task_summary_json(RunningTaskSummary const&);

// Ends every task still "running" as failed. The page drives every run, so at
// the program's start such a task belongs to an earlier run that nothing will
// finish (see decisions.md: tasks-end-with-their-run). Only the process that
// holds the data folder calls it, before the page runs. A data folder
// without a store keeps having none.
Result<void> end_interrupted_tasks(CommandContext const&);

CommandReply db_upsert_generation_task(CommandArgs const&, CommandContext const&);
CommandReply db_running_task_summary(CommandArgs const&, CommandContext const&);

}
