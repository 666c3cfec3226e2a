/*
 * Works out gateway base addresses from settings and trims them to the form a caller needs.
 */
#include "library/gateway_address.hpp"

#include "base/text.hpp"
#include "shell/command_context.hpp"

namespace tess {

std::string project_base_url(std::string_view api_base, std::string_view app_id)
{
    auto base = without_trailing_slashes(api_base);
    // Only the bare origin gets the application id; a base that already has a path is returned
    // without looking at `app_id`.
    if (base == default_gateway_origin)
        return std::string(base) + "/v1/" + std::string(app_id);
    return std::string(base);
}

std::string root_relaydock_url(std::string_view api_base)
{
    auto base = without_trailing_slashes(api_base);
    // "host/v1/app/" is first trimmed to "host/v1/app", then cut to "host".
    auto found = base.find("/v1/");
    return std::string(found == std::string_view::npos ? base : base.substr(0, found));
}

std::string gateway_api_base(EnvMap const& env)
{
    return env_value(env, "RELAYDOCK_API_BASE", std::string(default_gateway_origin) + "/v1/tessellarium");
}

std::string gateway_app_id(EnvMap const& env)
{
    return env_value(env, "RELAYDOCK_APP_ID", default_app_id);
}

}
