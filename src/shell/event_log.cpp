/*
 * Appends events as lines of JSON to the file log_path names, and opens that file for the user.
 * log_event redacts its data and passes it to append_log, which open_debug_log also uses to create
 * the file. Each append opens and closes the log itself.
 */
#include "shell/event_log.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log_redaction.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "base/unique_fd.hpp"
#include "base/write_all.hpp"
#include "shell/app_paths.hpp"

namespace tess {

Result<void> append_log(CommandContext const& context, std::string_view event, nlohmann::json const& data)
{
    auto path = TRY(log_path(context));
    // The log is readable by its owner only (see decisions.md: owner-only-files).
    UniqueFd log(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!log.is_open())
        return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    nlohmann::json line = {
        { "data", data },
        { "event", std::string(event) },
        { "ts", rfc3339_utc(context.clock.now()) },
    };
    // Text and line feed go out as one buffer, and O_APPEND places it at the file's current end.
    return write_all(log.get(), dump_json(line) + "\n");
}

void log_event(CommandContext const& context, std::string_view event, nlohmann::json data, std::string_view access_key)
{
    // Redacts this call's own copy; append_log writes its data as given.
    redact_secrets(data, access_key);
    static_cast<void>(append_log(context, event, data));
}

Result<bool> open_debug_log(CommandContext const& context)
{
    auto path = TRY(log_path(context));
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        // A path may hold bytes that are not UTF-8, which JSON text cannot carry.
        auto created = append_log(context, "log.created", { { "path", to_valid_utf8(path.string()) } });
        if (!created)
            return std::unexpected(created.error());
    }
    TRY(context.opener.open_path(path));
    return true;
}

}
