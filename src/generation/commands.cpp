/*
 * Hands four generation commands to the command table as rows of a name, the RunOn::task setting
 * and a handler; rows already in the table stay ahead of them.
 */
#include "generation/commands.hpp"

#include "generation/image_command.hpp"
#include "generation/model_catalogue.hpp"
#include "generation/poster_command.hpp"
#include "generation/video_command.hpp"

namespace tess {

void add_generation_commands(CommandTable& table)
{
    table.push_back({ "get_model_options", RunOn::task, get_model_options_command });
    table.push_back({ "generate_image_asset", RunOn::task, generate_image_asset_command });
    table.push_back({ "generate_poster", RunOn::task, generate_poster_command });
    table.push_back({ "generate_video_asset", RunOn::task, generate_video_asset_command });
}

}
