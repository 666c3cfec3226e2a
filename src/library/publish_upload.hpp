#pragma once

#include <string>
#include <string_view>

#include "shell/command_table.hpp"

namespace tess {

// Uploads one cached media file to object storage through the gateway's
// presigned upload and answers its public URL.
CommandReply upload_asset_to_r2(CommandArgs const&, CommandContext const&);

// The gateway's project base: the api base without trailing "/", or, when
// that is the bare built-in origin, the origin + "/v1/" + the app id.
std::string gateway_project_base(std::string_view api_base, std::string_view app_id);

}
