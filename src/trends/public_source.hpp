#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "shell/settings.hpp"
#include "trends/trend_card.hpp"
#include "trends/trend_config.hpp"

namespace tess {

// The public RSSHub instance used when the settings name none.
inline constexpr std::string_view default_rsshub_base_url = "https://rsshub.app";

// The RSSHub base in effect: the override trimmed of white space when not
// blank, else the setting; trailing "/" removed.
std::string rsshub_base(EnvMap const&, std::optional<std::string_view> override_base);

// The URL a source is fetched from: its own `url`, else the RSSHub base and
// its route; "format=json" asked for unless the source prefers not.
std::string source_url(TrendSource const&, EnvMap const&, std::optional<std::string_view> override_base);

// Fetches and parses one source into a card. Never fails: every problem
// becomes a stale card whose error starts with the URL.
TrendCard fetch_public_source(platform::HttpClient const&, TrendSource const&, EnvMap const&,
    std::optional<std::string_view> override_base, platform::Clock const&);

}
