#pragma once

#include <string>
#include <string_view>

#include "shell/settings.hpp"

namespace tess {

// Where the commands reach the AI gateway: read from the settings map of
// each call.

inline constexpr std::string_view default_app_id = "tessellarium";

// The api base with its trailing slashes removed; the bare built-in origin
// gets "/v1/" and the application id.
std::string project_base_url(std::string_view api_base, std::string_view app_id);
// The api base up to its first "/v1/", trailing slashes removed first.
std::string root_relaydock_url(std::string_view api_base);

// RELAYDOCK_API_BASE with its default.
std::string gateway_api_base(EnvMap const&);
// RELAYDOCK_APP_ID with its default.
std::string gateway_app_id(EnvMap const&);

}
