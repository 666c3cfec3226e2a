#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/desktop_tool_error.hpp"
#include "shell/command_context.hpp"

namespace tess {

// The tool `name` in the resource directory's "bin/<platform>" folder.
// Only existence is checked: "bundled_tool_missing:<name>" otherwise.
Result<std::filesystem::path> bundled_tool(CommandContext const&, std::string_view name);

// Runs a tool with an argument list (never through a shell) within the
// context's time limit. Exit 0 answers standard output as valid UTF-8,
// untrimmed; any other end is "tool_failed:" + trimmed standard error;
// past the limit "tool_timeout".
Result<std::string> run_tool(CommandContext const&, std::filesystem::path const& program,
    std::vector<std::string> const& arguments);

// Both output streams of a run that exited with 0 (run_tool's errors
// otherwise), for callers that read the tool's report on standard error.
struct ToolOutput {
    std::string standard_output;
    std::string standard_error;
};
Result<ToolOutput> run_tool_capturing(CommandContext const&, std::filesystem::path const& program,
    std::vector<std::string> const& arguments);

// run_tool, then deletes `temporary_file` whatever the outcome. The tool
// and its process group have ended by then.
Result<std::string> run_tool_with_cleanup(CommandContext const&, std::filesystem::path const& program,
    std::vector<std::string> const& arguments, std::optional<std::filesystem::path> const& temporary_file);

}
