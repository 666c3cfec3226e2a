#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "shell/command_context.hpp"

namespace tess {

// Local paths compared by their components: repeated separators, "."
// components and a trailing separator do not count; nothing else is
// normalised (no case folding, links or "..").
class PathSet {
public:
    void insert(std::filesystem::path const&);
    bool contains(std::filesystem::path const&) const;
    std::vector<std::filesystem::path> paths() const;
    bool empty() const { return m_paths.empty(); }

    static std::string key(std::filesystem::path const&);
    // The last component of the key: what a file is found by in the store.
    static std::string name(std::filesystem::path const&);

private:
    std::unordered_map<std::string, std::filesystem::path> m_paths;
};

// A key, lower-cased in ASCII, that ends in "path" or "url".
bool is_referring_key(std::string_view key);

// Adds every cached regular file that `value` refers to: a string that is
// the direct value of a referring key, at any depth, mapped by
// local_path_from_media_url. Strings inside arrays never count, nor paths
// holding NUL.
void collect_local_asset_paths_from_value(nlohmann::json const& value, std::span<std::filesystem::path const> roots,
    PathSet& set);

// The snapshots that keep files: stored JSON texts and values the page
// sent. The texts are asked for only when the deleted snapshot names a
// cached file, by the names of those files; the answer must hold every
// stored snapshot with a string whose path, as written or resolved, has
// one of those names, and may hold more. No answer means they cannot be
// known yet.
struct KeptSnapshots {
    std::function<Result<std::optional<std::vector<std::string>>>(std::span<std::string const> names)> texts_naming;
    std::vector<nlohmann::json> values;
};

// What a clean-up decided: the files to remove once the delete is
// committed, the files it cannot decide on yet, or why it removes none
// although the deleted snapshot may name some. A snapshot nested too deep
// to read (too_deep_value(), or a stored text of that depth) may name any
// file; none is removed on a guess, the files stay for a later clean-up
// (decisions.md: deep-snapshot-cleanup).
struct CleanupDecision {
    std::vector<std::filesystem::path> unreferenced {};
    std::vector<std::filesystem::path> undecided {};
    std::string_view skipped_because; // empty unless skipped
};

// Decides on the cached files the deleted snapshot refers to: those no kept
// snapshot refers to go. With no deleted snapshot there is nothing to do.
Result<CleanupDecision> decide_asset_cleanup(CommandContext const&, std::optional<nlohmann::json> const& deleted,
    KeptSnapshots const& kept);

// The same for candidates found earlier, each still a managed cache file.
Result<CleanupDecision> decide_candidates(PathSet const& candidates, KeptSnapshots const& kept);

// Removes those of `paths` that are still regular files; failed removals
// are skipped. Answers how many went.
std::size_t remove_cached_files(std::span<std::filesystem::path const> paths);

}
