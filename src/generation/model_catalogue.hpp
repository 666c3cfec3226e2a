#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/command_table.hpp"
#include "shell/settings.hpp"

namespace tess {

// The models the page may offer per kind, and their labels, from the
// compiled-in settings.

// The ids of the options value once each, trimmed, in first-seen order; the
// preferred id first unless the list already holds it.
std::vector<std::string> model_options(std::string_view preferred, std::string_view options_value);
// "id=label" pairs; labels cut to 80 characters, a later id winning.
std::map<std::string, std::string> model_labels(std::string_view labels_value);

// {"options": kind → ids, "labels": kind → id → label}, in that order.
nlohmann::ordered_json model_options_response(EnvMap const&);

CommandReply get_model_options_command(CommandArgs const&, CommandContext const&);

}
