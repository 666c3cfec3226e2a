/*
 * Gives the page origin from the app configuration's own constant.
 */
#include "shell/app_config.hpp"
#include "shell/page_origin.hpp"

namespace tess {

std::string_view page_origin() { return app_config::app_origin; }

}
