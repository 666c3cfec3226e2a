#include "shell/page_origin.hpp"

namespace tess {

// The page's development server (frontend/vite.config.ts binds it here).
std::string_view page_origin() { return "http://127.0.0.1:5173"; }

}
