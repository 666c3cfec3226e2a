#include "library/deferred_cleanup.hpp"

#include <string>
#include <vector>

#include "base/try.hpp"
#include "library/file_name_index.hpp"
#include "library/media_cache.hpp"
#include "shell/event_log.hpp"

namespace tess {

namespace {

// About as many files as one record's snapshot names: each asks the index
// for the few snapshots naming its file, well within a command's 50 ms.
constexpr std::int64_t step_paths = 64;

Result<std::vector<std::string>> deferred_paths(Database const& database)
{
    auto statement = TRY(database.prepare("SELECT path FROM pending_file_cleanups LIMIT ?1"));
    TRY(statement.bind_integer(1, step_paths));
    return statement.first_column_texts();
}

Result<void> forget_paths(Database const& database, std::span<std::string const> paths)
{
    auto statement = TRY(database.prepare("DELETE FROM pending_file_cleanups WHERE path = ?1"));
    for (auto const& path : paths) {
        TRY(statement.bind_text(1, path));
        TRY(statement.run());
        TRY(statement.reset());
    }
    return {};
}

}

Result<void> defer_asset_cleanup(Database const& database, std::span<std::filesystem::path const> paths)
{
    auto statement = TRY(database.prepare("INSERT OR IGNORE INTO pending_file_cleanups (path) VALUES (?1)"));
    for (auto const& path : paths) {
        TRY(statement.bind_text(1, path.native()));
        TRY(statement.run());
        TRY(statement.reset());
    }
    return {};
}

Result<CleanupDecision> decide_deferred_cleanups(CommandContext const& context, Database const& database)
{
    auto waiting = TRY(records_wait(database));
    if (waiting)
        return CleanupDecision {};
    auto paths = TRY(deferred_paths(database));
    if (paths.empty())
        return CleanupDecision {};
    // The rules of a delete's own clean-up hold as they are now: a file
    // that became a link, gained a second name or left the cache stays.
    auto roots = TRY(managed_cache_roots(context));
    PathSet candidates;
    for (auto const& path : paths) {
        if (is_managed_cache_file(path, roots))
            candidates.insert(path);
    }
    KeptSnapshots kept;
    kept.texts_naming = [&](std::span<std::string const> names) -> Result<std::optional<std::vector<std::string>>> {
        return TRY(indexed_snapshots_naming(database, names));
    };
    auto decision = TRY(decide_candidates(candidates, kept));
    TRY(forget_paths(database, paths));
    return decision;
}

void finish_deferred_cleanups(CommandContext const& context, CleanupDecision const& decision)
{
    remove_cached_files(decision.unreferenced);
    if (!decision.skipped_because.empty())
        log_event(context, "history.cleanup.skipped", { { "reason", decision.skipped_because } });
}

}
