#pragma once

#include "shell/command_table.hpp"

namespace tess {

// Uploads one cached media file to object storage through the gateway's
// presigned upload and answers its public URL.
CommandReply upload_asset_to_r2(CommandArgs const&, CommandContext const&);

}
