#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/updater_install.hpp"

namespace tess {

struct UpdaterConfig {
    // The release feed; only an https address is read.
    std::string endpoint;
    std::string current_version;
    // The program's folder, its executable, the configured key and how to
    // reach the feed's host (the CA file only in test tools).
    UpdateInstallTarget install;
};

// The shell's updater: "check" reads the feed and remembers the release it
// offers under a resource id; "download_and_install" installs a remembered
// release. Both block and run off the main thread.
class Updater {
public:
    explicit Updater(UpdaterConfig config)
        : m_config(std::move(config))
    {
    }

    // null when there is no newer release, else the release's metadata
    // {rid, currentVersion, version, date, body, rawJson}.
    std::expected<nlohmann::json, std::string> check();
    std::expected<void, std::string> download_and_install(std::int64_t rid, UpdateEventSink const& on_event);

private:
    UpdaterConfig const m_config;
    std::mutex m_mutex;
    std::map<std::int64_t, UpdateRelease> m_releases;
    std::int64_t m_last_rid { 0 };
};

// True for the updater's operations ("plugin:updater|…").
bool is_updater_operation(std::string_view name);

// Sends one progress event to the page's channel of that id.
using ChannelSender = std::function<void(std::int64_t channel, nlohmann::json const& message)>;

// Runs "plugin:updater|check" or "plugin:updater|download_and_install"
// (arguments {rid, onEvent: channel id}); the answer is JSON or a rejection text.
std::expected<nlohmann::json, std::string> run_updater_operation(
    Updater&, std::string_view name, nlohmann::json const& args, ChannelSender const& send);

}
