/*
 * Reads the feed address and public key from a JSON text, either one passed in or the one compiled
 * into the program.
 */
#include "shell/updater_settings.hpp"

#include "base/json_text.hpp"

namespace tess::embedded {
// A const at namespace scope is local to its file by default; extern makes this name refer to a
// definition elsewhere.
extern std::string_view const compiled_updater_settings_text;
}

namespace tess {

std::expected<UpdaterSettings, std::string> read_updater_settings(std::string_view json_text)
{
    auto const settings = parse_json_text(json_text);
    if (!settings || !settings->is_object())
        return std::unexpected(std::string("the updater settings are not a JSON object"));
    auto const endpoints = settings->find("endpoints");
    auto const key = settings->find("pubkey");
    // The tests run left to right, so front() is reached only on a non-empty array. Only the first
    // endpoint is used; later ones are ignored.
    if (endpoints == settings->end() || !endpoints->is_array() || endpoints->empty() || !endpoints->front().is_string()
        || key == settings->end() || !key->is_string())
        return std::unexpected(std::string("the updater settings need \"endpoints\" (a feed URL) and \"pubkey\""));
    return UpdaterSettings { endpoints->front().get<std::string>(), key->get<std::string>() };
}

UpdaterSettings compiled_updater_settings()
{
    // A build-time file of our own: a malformed one is a programmer error.
    return read_updater_settings(embedded::compiled_updater_settings_text).value();
}

}
