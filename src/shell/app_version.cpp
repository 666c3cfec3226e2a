/*
 * Defines the version text from TESS_VERSION in a single translation unit.
 */
#include "shell/app_config.hpp"

namespace tess::app_config {

std::string_view const version = TESS_VERSION;

}
