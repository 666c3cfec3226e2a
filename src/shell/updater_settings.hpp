#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tess {

// The updater's settings: the release feed and the minisign public key
// (the base64 text of the public-key file) that every package must be
// signed with. The page reads the same feed, from the shell.
struct UpdaterSettings {
    std::string endpoint;
    std::string public_key;
};

// The settings file's text: {"endpoints": [feed], "pubkey": key}.
std::expected<UpdaterSettings, std::string> read_updater_settings(std::string_view json_text);

// The build's own settings.
UpdaterSettings compiled_updater_settings();

}
