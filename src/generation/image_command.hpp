#pragma once

#include "shell/command_table.hpp"

namespace tess {

// generate_image_asset: one image from the gateway, stored in the cache.
CommandReply generate_image_asset_command(CommandArgs const&, CommandContext const&);

}
