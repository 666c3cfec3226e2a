/*
 * Fetches one configured public source and turns it into a card. fetch_public_source builds the
 * address with source_url, lets fetch_items download and parse it as JSON or XML, and folds a
 * failure into the card instead of returning it. An address comes either from the source itself or
 * from a route on the RSSHub base.
 */
#include "trends/public_source.hpp"

#include "base/json_text.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "trends/feed_parser.hpp"
#include "trends/trend_http.hpp"

namespace tess {

namespace {

// No limit means 10, and a limit of 0 is raised to 1, so a parser is not asked for zero items.
std::size_t item_limit(TrendSource const& source)
{
    if (!source.limit)
        return 10;
    return static_cast<std::size_t>(std::max<std::uint64_t>(*source.limit, 1));
}

// The content type arrives in lower case from get_text, so one spelling is enough. The look at the
// first character catches JSON objects served under another type.
bool is_json_feed(TextResponse const& response)
{
    return response.content_type.find("json") != std::string::npos
        || trim_start_white_space(response.body).starts_with('{');
}

Result<std::vector<TrendItem>> fetch_items(platform::HttpClient const& client, std::string const& url, std::size_t limit)
{
    auto response = TRY(get_text(client, url, { { "User-Agent", std::string(browser_user_agent) } }));
    if (response.status < 200 || response.status >= 300)
        return std::unexpected(DesktopToolError::network_error(http_status_text(response.status, response.final_url)));
    std::vector<TrendItem> items;
    if (is_json_feed(response)) {
        auto feed = parse_json_text(response.body);
        // Malformed JSON is a config error, unlike the network errors used for a bad status or an
        // empty feed.
        if (!feed)
            return std::unexpected(DesktopToolError::config_error(feed.error()));
        items = parse_json_feed(*feed, limit);
    } else {
        items = parse_xml_feed(response.body, limit);
    }
    // A feed without items counts as a failure, so the caller marks the card stale.
    if (items.empty())
        return std::unexpected(DesktopToolError::network_error("empty_source"));
    return items;
}

}

std::string rsshub_base(EnvMap const& env, std::optional<std::string_view> override_base)
{
    if (override_base) {
        auto trimmed = trim_white_space(*override_base);
        // A blank override falls through to the setting instead of producing an address without a
        // host.
        if (!trimmed.empty())
            return std::string(without_trailing_slashes(trimmed));
    }
    return std::string(without_trailing_slashes(env_value(env, "RSSHUB_BASE_URL", default_rsshub_base_url)));
}

std::string source_url(TrendSource const& source, EnvMap const& env, std::optional<std::string_view> override_base)
{
    std::string url;
    if (source.url) {
        url = *source.url;
    } else {
        std::string_view route = source.route ? std::string_view(*source.route) : std::string_view();
        // Leading slashes are dropped because one is added below: "//a/b" and "a/b" both end as
        // the base plus "/a/b".
        while (route.starts_with('/'))
            route.remove_prefix(1);
        url = rsshub_base(env, override_base) + "/" + std::string(route);
    }
    // Applies to a source's own url as well; an address that already has a query, such as
    // "/a?x=1", gets "&format=json".
    if (source.prefer_json)
        url += url.find('?') == std::string::npos ? "?format=json" : "&format=json";
    return url;
}

TrendCard fetch_public_source(platform::HttpClient const& client, TrendSource const& source, EnvMap const& env,
    std::optional<std::string_view> override_base, platform::Clock const& clock)
{
    auto url = source_url(source, env, override_base);
    auto items = fetch_items(client, url, item_limit(source));
    TrendCard card { source.id, source.name, source.category, rfc3339_utc(clock.now()), false, std::nullopt, {} };
    if (items) {
        card.items = std::move(*items);
    } else {
        // The items stay empty here. The prefix is the requested address, while the error text may
        // name the one reached after redirects.
        card.stale = true;
        card.error = url + ": " + items.error().text();
    }
    return card;
}

}
