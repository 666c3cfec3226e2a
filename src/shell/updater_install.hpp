#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/http_client.hpp"
#include "shell/updater_manifest.hpp"
#include "shell/updater_unpack.hpp"

namespace tess {

// One progress event of an install, as the page receives it:
// {"event": "Started" | "Progress" | "Finished", "data": {...}}.
using UpdateEventSink = std::function<void(nlohmann::json const&)>;

// Where and how a release is installed.
struct UpdateInstallTarget {
    // The installed program's folder, replaced as a whole.
    std::filesystem::path program_folder;
    // The program inside it; a package without it is refused.
    std::string executable_name;
    // The configured public key; the feed never supplies one.
    std::string public_key;
    platform::HttpClientOptions http;
    UnpackLimits unpack_limits {};
};

// Downloads the release's package beside the program's folder, checks its
// signature and that its trusted comment names this release, newer than
// `installed_version`, before anything is unpacked, unpacks it within the
// target's limits into a fresh folder and swaps that folder in. Any failure
// leaves the program's folder as it was.
// The replaced folder stays beside it (a hidden "update" folder) until the
// new program starts and removes it.
std::expected<void, std::string> install_update(UpdateRelease const&, std::string_view installed_version,
    UpdateInstallTarget const&, UpdateEventSink const& on_event);

// Removes what earlier updates left beside the program's folder: replaced
// program folders and unfinished work.
void remove_update_leftovers(std::filesystem::path const& program_folder);

}
