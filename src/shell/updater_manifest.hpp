#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tess {

// This build's key in the feed's "platforms".
inline constexpr std::string_view update_target = "linux-x86_64";

// A release the updater can install: the feed's entry for this platform.
struct UpdateRelease {
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    nlohmann::json raw_json;
    std::string url;
    std::string signature;
};

// Reads the feed's body: nothing when its version is not newer than the
// running one, the release when it is. A body that is not a manifest, or a
// newer release without an entry for `target`, is an error text.
std::expected<std::optional<UpdateRelease>, std::string> read_update_manifest(
    std::string_view body, std::string_view current_version, std::string_view target = update_target);

}
