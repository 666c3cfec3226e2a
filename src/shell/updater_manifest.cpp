/*
 * Turns the update feed's JSON into an UpdateRelease, or into an empty optional when its version
 * is not newer than the running one. The version is judged before the platform's package is looked
 * up, so a manifest with nothing new is not faulted for lacking this platform.
 */
#include "shell/updater_manifest.hpp"

#include "base/json_text.hpp"
#include "base/try.hpp"
#include "shell/updater_version.hpp"

namespace tess {

namespace {

using Json = nlohmann::json;

// A member of the wrong type counts as missing: "notes": 5 gives nullopt, just as no "notes" does.
// The callers decide what that means: version, url and signature are required, while date and
// notes may be absent.
std::optional<std::string> text_member(Json const& object, char const* key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The package of this platform: from "platforms", or the manifest's own
// "url" and "signature" when it names no platforms.
std::expected<std::pair<std::string, std::string>, std::string> platform_entry(Json const& manifest, std::string_view target)
{
    Json const* entry = &manifest;
    // Once "platforms" is present, the top-level "url" and "signature" no longer count, even when
    // the target is not listed.
    if (auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
        if (!platforms->is_object())
            return std::unexpected("the update manifest's \"platforms\" is not an object");
        auto found = platforms->find(std::string(target));
        if (found == platforms->end() || !found->is_object())
            return std::unexpected("the platform " + std::string(target) + " was not found in the update manifest");
        entry = &*found;
    }
    auto url = text_member(*entry, "url");
    auto signature = text_member(*entry, "signature");
    if (!url || !signature)
        return std::unexpected("the update manifest has no package for the platform " + std::string(target));
    return std::pair { std::move(*url), std::move(*signature) };
}

}

std::expected<std::optional<UpdateRelease>, std::string> read_update_manifest(
    std::string_view body, std::string_view current_version, std::string_view target)
{
    auto parsed = parse_json_text(body);
    if (!parsed || !parsed->is_object())
        return std::unexpected(std::string("the update feed's answer is not an update manifest"));
    Json const& manifest = *parsed;
    auto version_text = text_member(manifest, "version");
    auto version = version_text ? parse_semantic_version(*version_text) : std::nullopt;
    if (!version)
        return std::unexpected(std::string("the update manifest's \"version\" is not a semantic version"));
    auto running = parse_semantic_version(current_version);
    if (!running)
        return std::unexpected("the running version " + std::string(current_version) + " is not a semantic version");
    // With 1.4.0 running, a feed at 1.4.0 ends here with an empty optional, while one at 1.5.0
    // goes on to the package lookup.
    if (!is_newer(*version, *running))
        return std::optional<UpdateRelease>();
    auto entry = TRY(platform_entry(manifest, target));
    // Braced initializers run in order, and manifest refers to *parsed: date and body must be read
    // before raw_json moves the document away. Reordering the members of UpdateRelease would have
    // to respect this.
    return UpdateRelease {
        .version = std::move(*version_text),
        .date = text_member(manifest, "pub_date"),
        .body = text_member(manifest, "notes"),
        .raw_json = std::move(*parsed),
        .url = std::move(entry.first),
        .signature = std::move(entry.second),
    };
}

}
