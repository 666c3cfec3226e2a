/*
 * Exposes the embedded settings text through a function, so callers need not name the variable.
 */
#include "shell/command_context.hpp"

namespace tess::embedded {
extern std::string_view const compiled_settings_text;
}

namespace tess {

std::string_view compiled_settings_text()
{
    return embedded::compiled_settings_text;
}

}
