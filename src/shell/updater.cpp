/*
 * Turns the page's two updater operations into calls on Updater. A check downloads the feed, reads
 * it against the running version and files a newer release under a fresh number, which goes back
 * in the metadata as "rid"; an install takes that number, copies the stored release and hands it
 * to install_update. A rid therefore works only on the Updater that issued it, after a check that
 * found a release. The mutex covers just the release map and its counter, so network and disk work
 * never run under it.
 */
#include "shell/updater.hpp"

#include "base/text.hpp"
#include "base/try.hpp"

namespace tess {

namespace {

// A manifest is small; a larger answer is not one.
constexpr std::size_t max_feed_bytes = 1 << 20;

// The feed's host learns which release asks.
std::string user_agent(std::string const& version)
{
    return "Tessellarium/" + version;
}

nlohmann::json text_or_null(std::optional<std::string> const& text)
{
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}

std::expected<nlohmann::json, std::string> Updater::check()
{
    if (!ascii_lower(m_config.endpoint).starts_with("https://"))
        return std::unexpected("the update endpoint " + m_config.endpoint + " is not an https address");
    // A copy, so that the body cap binds the feed alone: the package download starts from the
    // untouched options in m_config.
    auto options = m_config.install.http;
    options.max_body_bytes = max_feed_bytes;
    platform::HttpClient const client(options);
    platform::HttpRequest request;
    request.url = m_config.endpoint;
    request.headers = { { "Accept", "application/json" }, { "User-Agent", user_agent(m_config.current_version) } };
    auto response = client.send(request);
    if (!response)
        return std::unexpected(response.error().text());
    // 204 means no update. It carries no body, so it must be caught before the manifest is read.
    if (response->status == 204)
        return nullptr;
    if (!response->is_success())
        return std::unexpected("the update feed answered with status " + std::to_string(response->status));
    auto found = read_update_manifest(response->body, m_config.current_version);
    if (!found)
        return std::unexpected(found.error());
    if (!*found)
        return nullptr;
    auto& release = **found;
    // Built before release is moved into the map below, which leaves its strings unusable.
    nlohmann::json metadata {
        { "currentVersion", m_config.current_version },
        { "version", release.version },
        { "date", text_or_null(release.date) },
        { "body", text_or_null(release.body) },
        { "rawJson", release.raw_json },
    };
    std::lock_guard lock(m_mutex);
    // The counter goes up before use, so the first release gets rid 1; a second check that finds
    // the same release stores it again under 2.
    metadata["rid"] = ++m_last_rid;
    m_releases.emplace(m_last_rid, std::move(release));
    return metadata;
}

std::expected<void, std::string> Updater::download_and_install(std::int64_t rid, UpdateEventSink const& on_event)
{
    UpdateRelease release;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_releases.find(rid);
        if (found == m_releases.end())
            return std::unexpected("no update with the resource id " + std::to_string(rid));
        // Copied so that the lock can go before the long download. The entry stays in the map, so
        // a failed install can be tried again with the same rid.
        release = found->second;
    }
    auto target = m_config.install;
    // The whole package, however large, within one transfer's time limit.
    target.http.timeout = std::chrono::minutes(30);
    return install_update(release, m_config.current_version, target, on_event);
}

bool is_updater_operation(std::string_view name)
{
    return name.starts_with("plugin:updater|");
}

std::expected<nlohmann::json, std::string> run_updater_operation(
    Updater& updater, std::string_view name, nlohmann::json const& args, ChannelSender const& send)
{
    if (name == "plugin:updater|check")
        return updater.check();
    if (name == "plugin:updater|download_and_install") {
        auto const rid = args.is_object() ? args.find("rid") : args.end();
        if (rid == args.end() || !rid->is_number_integer())
            return std::unexpected(std::string("invalid args `rid` for command `download_and_install`"));
        auto const channel = args.find("onEvent");
        // The channel is optional: without an integer "onEvent" the id is -1, and the install runs
        // with its progress events dropped. args is an object here, since anything else has
        // already failed the rid check.
        auto const channel_id = channel != args.end() && channel->is_number_integer() ? channel->get<std::int64_t>() : -1;
        auto installed = updater.download_and_install(rid->get<std::int64_t>(), [&](nlohmann::json const& event) {
            if (channel_id >= 0)
                send(channel_id, event);
        });
        if (!installed)
            return std::unexpected(installed.error());
        return nullptr;
    }
    return std::unexpected(std::string(name) + " not supported on this platform");
}

}
