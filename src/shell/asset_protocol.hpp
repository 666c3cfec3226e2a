#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/http_response.hpp"

namespace tess {

// The page's view of local files: only files inside the two cache roots of
// the data directory, checked on the canonical path so that a symbolic link
// inside a root cannot reach outside it.
class AssetScope {
public:
    explicit AssetScope(std::filesystem::path const& data_dir);

    // The canonical form of `path` when the file lies in scope.
    enum class Verdict { InScope, OutOfScope, Missing };
    Verdict check(std::filesystem::path const& path, std::filesystem::path& canonical) const;

private:
    std::vector<std::filesystem::path> m_roots;
};

// The most bytes one range answer carries; a player asks again for the rest.
inline constexpr std::uint64_t asset_range_cap = 1'024'000;
// The most parts one multi-range answer carries. A longer list, or one over
// the byte cap, is answered as the single range spanning it.
inline constexpr std::size_t asset_part_cap = 8;

// Answers one asset-protocol request. `encoded_path` is the URL's path, the
// whole file path percent-encoded as one component; `origin` is the page's
// origin, named in every answer.
HttpResponse serve_asset(AssetScope const&, std::string_view encoded_path, std::optional<std::string_view> range,
    std::string_view origin);

}
