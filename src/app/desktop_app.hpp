#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "app/all_commands.hpp"
#include "platform/opener.hpp"
#include "shell/startup.hpp"
#include "shell/updater_settings.hpp"

namespace tess {

struct DesktopOptions {
    CommandTable commands { all_commands() };
    // The system's opener unless given.
    platform::Opener const* opener { nullptr };
    // The test program's: loopback stand-ins for the gateway, the feeds and
    // the release feed, and a window a WebDriver session may drive.
    std::string settings_text { compiled_settings_text() };
    std::string trend_config_text { compiled_trend_config_text() };
    UpdaterSettings updater { compiled_updater_settings() };
    // The loopback release feed's own certificate (PEM), trusted by the
    // updater and by the web view for 127.0.0.1; automation only.
    std::filesystem::path feed_certificate {};
    bool automation { false };
};

// Opens the window "main" on the embedded page and serves it until the
// window closes: the app scheme, the asset scheme and its loopback media
// route, the command bridge and the shell operations.
std::expected<void, std::string> run_desktop(GeneratedContext const&, DesktopOptions);

}
