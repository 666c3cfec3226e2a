/*
 * Locates bundled command line tools and runs them, turning each way a run can end into a result
 * or an error. run_tool_capturing does the work; run_tool keeps just its standard output, and
 * run_tool_with_cleanup adds the removal of a temporary file.
 */
#include "video/tool_runner.hpp"

#include <sys/stat.h>

#include "base/text.hpp"
#include "base/try.hpp"
#include "platform/child_process.hpp"
#include "platform/path_resolver.hpp"

namespace tess {

Result<std::filesystem::path> bundled_tool(CommandContext const& context, std::string_view name)
{
    auto path = context.paths.resource_dir() / "bin" / platform::tools_platform_key() / name;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::unexpected(DesktopToolError::bundled_tool_missing(std::string(name)));
    return path;
}

Result<ToolOutput> run_tool_capturing(CommandContext const& context, std::filesystem::path const& program,
    std::vector<std::string> const& arguments)
{
    auto output = TRY(platform::run_child_process(program, arguments, context.tool_time_limit));
    using End = platform::ChildProcessOutput::End;
    if (output.end == End::timed_out)
        return std::unexpected(DesktopToolError::tool_timeout());
    auto error_text = to_valid_utf8(output.standard_error);
    // The exit code counts only when the process ended by exiting. On failure standard output is
    // discarded and standard error becomes the message.
    if (output.end == End::exited && output.exit_code == 0)
        return ToolOutput { to_valid_utf8(output.standard_output), std::move(error_text) };
    return std::unexpected(DesktopToolError::tool_failed(std::string(trim_white_space(error_text))));
}

Result<std::string> run_tool(CommandContext const& context, std::filesystem::path const& program,
    std::vector<std::string> const& arguments)
{
    auto output = TRY(run_tool_capturing(context, program, arguments));
    // The explicit move avoids a copy, since returning a member of a local does not move by
    // itself.
    return std::move(output.standard_output);
}

Result<std::string> run_tool_with_cleanup(CommandContext const& context, std::filesystem::path const& program,
    std::vector<std::string> const& arguments, std::optional<std::filesystem::path> const& temporary_file)
{
    // Held rather than unwrapped with TRY, which would return on failure before the file is
    // removed.
    auto result = run_tool(context, program, arguments);
    if (temporary_file) {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing or replacing the tool's
        // result.
        std::filesystem::remove(*temporary_file, ignored);
    }
    return result;
}

}
