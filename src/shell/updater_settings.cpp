#include "shell/updater_settings.hpp"

#include <nlohmann/json.hpp>

namespace tess::embedded {
extern std::string_view const compiled_updater_settings_text;
}

namespace tess {

UpdaterSettings compiled_updater_settings()
{
    // A build-time file of our own: a malformed one is a programmer error.
    auto const settings = nlohmann::json::parse(embedded::compiled_updater_settings_text);
    return { settings.at("endpoints").at(0).get<std::string>(), settings.at("pubkey").get<std::string>() };
}

}
