#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tess {

// The last line of yt-dlp's output (read from the end) that names an
// existing regular file.
std::optional<std::filesystem::path> downloaded_file_from_output(std::string_view output);

// The completed task record of a downloaded file.
nlohmann::ordered_json task_from_file(std::string_view link, std::filesystem::path const& file, std::string const& time_id);

// The completed placeholder the desktop answers to a task poll.
nlohmann::ordered_json placeholder_task(std::string const& task_id, std::string const& time_id);

}
