#pragma once

#include <filesystem>
#include <span>

#include "base/desktop_tool_error.hpp"
#include "library/asset_cleanup.hpp"
#include "library/sqlite_db.hpp"
#include "shell/command_context.hpp"

namespace tess {

// A delete made while records still wait for the file-name index cannot
// tell yet which of its cached files other records name. It keeps their
// paths in pending_file_cleanups, in its own transaction; once no record
// waits, saves and deletes decide a bounded number of them each, by the
// index as it is then, so a file a record saved meanwhile names stays.

// Keeps `paths` for a later decision. Runs inside the delete's transaction.
Result<void> defer_asset_cleanup(Database const&, std::span<std::filesystem::path const> paths);

// Decides on some kept paths and forgets them, when no record waits: the
// answer's unreferenced files are removed once the transaction commits.
// Runs inside a write transaction.
Result<CleanupDecision> decide_deferred_cleanups(CommandContext const&, Database const&);

// Removes the files such a decision found unreferenced, after the commit,
// and logs why it kept any on a guess.
void finish_deferred_cleanups(CommandContext const&, CleanupDecision const&);

}
