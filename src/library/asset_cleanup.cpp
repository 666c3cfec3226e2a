#include "library/asset_cleanup.hpp"

#include <algorithm>
#include <unistd.h>

#include "base/json_text.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "library/json_scan.hpp"
#include "library/media_cache.hpp"
#include "library/store.hpp"

namespace tess {

namespace {

// Any string anywhere in a kept snapshot that names a local file protects
// it, in whatever spelling: the path as written and its canonical form.
// This keeps strictly more files than the candidate rule would, so a file
// a kept record reaches only through an array (inputImages) or through a
// symlinked or ".."-spelled path is never deleted under it.
void add_kept_reference(std::string_view text, PathSet& set)
{
    auto path = local_path_from_media_url(text);
    if (!path)
        return;
    set.insert(*path);
    std::error_code error;
    auto resolved = std::filesystem::canonical(*path, error);
    if (!error)
        set.insert(resolved);
}

void collect_kept_references(nlohmann::json const& value, PathSet& set)
{
    if (value.is_string()) {
        add_kept_reference(value.get_ref<std::string const&>(), set);
        return;
    }
    if (value.is_structured()) {
        for (auto const& element : value)
            collect_kept_references(element, set);
    }
}

// A delete walks every other record's stored snapshot; only their strings
// matter, so no values are built.
bool collect_kept_text(std::string const& text, PathSet& set)
{
    return for_each_stored_string(text, [&](std::string_view string) { add_kept_reference(string, set); })
        == StoredStrings::read;
}

bool any_too_deep(std::vector<nlohmann::json> const& values)
{
    return std::ranges::any_of(values, [](nlohmann::json const& value) { return is_too_deep_value(value); });
}

// A candidate is found under its own name and, through a link, its target's.
std::vector<std::string> candidate_names(PathSet const& candidates)
{
    std::vector<std::string> names;
    for (auto const& candidate : candidates.paths()) {
        names.push_back(PathSet::name(candidate));
        std::error_code error;
        auto resolved = std::filesystem::canonical(candidate, error);
        if (!error)
            names.push_back(PathSet::name(resolved));
    }
    return names;
}

bool is_kept(std::filesystem::path const& candidate, PathSet const& kept)
{
    if (kept.contains(candidate))
        return true;
    std::error_code error;
    auto resolved = std::filesystem::canonical(candidate, error);
    return !error && kept.contains(resolved);
}

}

std::string PathSet::key(std::filesystem::path const& path)
{
    auto const& text = path.native();
    std::string key;
    if (text.starts_with('/'))
        key = "/";
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        auto component = std::string_view(text).substr(start, end - start);
        if (!component.empty() && component != ".") {
            if (!key.empty() && key.back() != '/')
                key += '/';
            key += component;
        }
        start = end + 1;
    }
    return key;
}

std::string PathSet::name(std::filesystem::path const& path)
{
    auto const whole = key(path);
    auto const slash = whole.rfind('/');
    return slash == std::string::npos ? whole : std::string(std::string_view(whole).substr(slash + 1));
}

void PathSet::insert(std::filesystem::path const& path)
{
    m_paths.try_emplace(key(path), path);
}

bool PathSet::contains(std::filesystem::path const& path) const
{
    return m_paths.contains(key(path));
}

std::vector<std::filesystem::path> PathSet::paths() const
{
    std::vector<std::filesystem::path> paths;
    for (auto const& [key, path] : m_paths)
        paths.push_back(path);
    return paths;
}

bool is_referring_key(std::string_view key)
{
    auto lowered = ascii_lower(key);
    return lowered.ends_with("path") || lowered.ends_with("url");
}

void collect_local_asset_paths_from_value(nlohmann::json const& value, std::span<std::filesystem::path const> roots,
    PathSet& set)
{
    if (value.is_array()) {
        for (auto const& element : value)
            collect_local_asset_paths_from_value(element, roots, set);
        return;
    }
    if (!value.is_object())
        return;
    for (auto const& [key, member] : value.items()) {
        if (member.is_string() && is_referring_key(key)) {
            auto path = local_path_from_media_url(member.get_ref<std::string const&>());
            // The system would read such a path only up to the NUL, a file
            // the reference does not name.
            if (path && path->native().find('\0') == std::string::npos && is_managed_cache_file(*path, roots))
                set.insert(*path);
        }
        collect_local_asset_paths_from_value(member, roots, set);
    }
}

Result<CleanupDecision> decide_asset_cleanup(CommandContext const& context,
    std::optional<nlohmann::json> const& deleted, KeptSnapshots const& kept)
{
    if (!deleted)
        return CleanupDecision {};
    if (is_too_deep_value(*deleted))
        return CleanupDecision { .skipped_because = "the deleted snapshot is nested too deep to read" };
    auto roots = TRY(managed_cache_roots(context));
    PathSet candidates;
    collect_local_asset_paths_from_value(*deleted, roots, candidates);
    return decide_candidates(candidates, kept);
}

Result<CleanupDecision> decide_candidates(PathSet const& candidates, KeptSnapshots const& kept)
{
    if (candidates.empty())
        return CleanupDecision {};
    CleanupDecision const too_deep_kept { .skipped_because = "a kept snapshot is nested too deep to read" };
    if (any_too_deep(kept.values))
        return too_deep_kept;
    PathSet referenced;
    for (auto const& snapshot : kept.values)
        collect_kept_references(snapshot, referenced);
    auto texts = TRY(kept.texts_naming(candidate_names(candidates)));
    if (texts) {
        for (auto const& text : *texts) {
            if (!collect_kept_text(text, referenced))
                return too_deep_kept;
        }
    }
    CleanupDecision decision;
    for (auto const& candidate : candidates.paths()) {
        if (is_kept(candidate, referenced))
            continue;
        (texts ? decision.unreferenced : decision.undecided).push_back(candidate);
    }
    return decision;
}

std::size_t remove_cached_files(std::span<std::filesystem::path const> paths)
{
    std::size_t removed = 0;
    for (auto const& path : paths) {
        std::error_code error;
        // Only regular files: the candidate rule admits nothing else, and a
        // file replaced by a directory meanwhile is not ours to remove.
        if (std::filesystem::is_regular_file(path, error) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

}
