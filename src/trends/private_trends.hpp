#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "shell/command_table.hpp"
#include "trends/hot_list_items.hpp"

namespace tess {

class TaskPool;

struct PrivateTrendsRequest {
    std::optional<std::string> category;
    // Platform id to cookie text; values that are not texts count as none.
    nlohmann::json cookies;
};

// The headers every hot-list request carries, in this order. The Cookie
// header is left out when the cookie text would put a control byte in it.
platform::HttpHeaders private_headers(std::string_view cookie, std::string_view referer);

// The hot lists of the platforms that have a usable cookie, at most 4
// fetched at once, as cards and failed sources in platform order.
nlohmann::json private_trends(PrivateTrendsRequest const&, PlatformOrigins const&, platform::HttpClientOptions const&,
    TaskPool&, platform::Clock const&);

CommandReply get_private_trends(CommandArgs const&, CommandContext const&);

}
