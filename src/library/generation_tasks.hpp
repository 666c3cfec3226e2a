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

// One row of `generation_tasks` as the upsert answers it.
struct GenerationTaskRow {
    std::string id;
    std::optional<std::string> history_id;
    std::string record_type;
    std::string stage;
    std::string status;
    std::optional<std::string> title;
    std::optional<std::string> error;
    nlohmann::json metadata;
    std::string started_at;
    std::optional<std::string> finished_at;
    std::string created_at;
    std::string updated_at;
};

struct RunningTaskSummary {
    std::int64_t total { 0 };
    std::map<std::string, std::int64_t> by_type;
};

// Every key written, in declared order where the JSON type keeps order.
template<typename Json = nlohmann::json>
Json generation_task_json(GenerationTaskRow row)
{
    auto optional = [](std::optional<std::string>& text) { return text ? Json(std::move(*text)) : Json(); };
    Json json = Json::object();
    json["id"] = std::move(row.id);
    json["historyId"] = optional(row.history_id);
    json["recordType"] = std::move(row.record_type);
    json["stage"] = std::move(row.stage);
    json["status"] = std::move(row.status);
    json["title"] = optional(row.title);
    json["error"] = optional(row.error);
    json["metadata"] = Json(std::move(row.metadata));
    json["startedAt"] = std::move(row.started_at);
    json["finishedAt"] = optional(row.finished_at);
    json["createdAt"] = std::move(row.created_at);
    json["updatedAt"] = std::move(row.updated_at);
    return json;
}

template<typename Json = nlohmann::json>
Json running_task_summary_json(RunningTaskSummary const& summary)
{
    Json json = Json::object();
    json["total"] = summary.total;
    json["byType"] = Json::object();
    for (auto const& [type, count] : summary.by_type)
        json["byType"][type] = count;
    return json;
}

CommandReply db_upsert_generation_task(CommandArgs const&, CommandContext const&);
CommandReply db_running_task_summary(CommandArgs const&, CommandContext const&);

}
