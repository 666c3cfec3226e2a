#pragma once

#include <string>

namespace tess {

// The updater's build-time settings: the release feed and the minisign
// public key (the base64 text of the public-key file) that every package
// must be signed with. The page reads the same feed.
struct UpdaterSettings {
    std::string endpoint;
    std::string public_key;
};

UpdaterSettings compiled_updater_settings();

}
