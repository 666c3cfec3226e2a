#pragma once

#include <string_view>

namespace tess {

// The application's compiled-in description of itself.
namespace app_config {

inline constexpr std::string_view product_name = "Tessellarium";
// The release's version, a build-time value (TESS_VERSION) kept in one
// source file so that a build of another version recompiles only that file.
extern std::string_view const version;

// The one window.
inline constexpr std::string_view window_label = "main";
inline constexpr std::string_view window_title = "Tessellarium";
inline constexpr std::string_view window_page = "index.html";
inline constexpr int window_width = 1280;
inline constexpr int window_height = 860;
inline constexpr int window_min_width = 960;
inline constexpr int window_min_height = 680;
// The page's body background in its light and dark theme (app/styles.css).
inline constexpr std::string_view light_background = "#f3f4f6";
inline constexpr std::string_view dark_background = "#16202e";

// The page's own scheme and origin, and the scheme of local files.
inline constexpr std::string_view app_scheme = "tessellarium";
inline constexpr std::string_view app_origin = "tessellarium://localhost";
inline constexpr std::string_view asset_scheme = "asset";

// The web view's storage folder, named as WebKit named it after the program
// before it was set, so a page's stored settings stay where they were.
inline constexpr std::string_view web_storage_name = "tessellarium";

// Sent with every page document: the page's own script only, frames of web
// pages only (the trends preview; never the app's own scheme), the page itself
// in no frame of any page, local files through the asset scheme or the
// loopback media route, and the publish step's POST to the local publishing
// service. The development server sends the same policy for its origin
// (frontend/vite.config.ts).
inline constexpr std::string_view content_security_policy
    = "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; frame-src http: https:; "
      "frame-ancestors 'none'; "
      "img-src 'self' asset: data: blob: https: http://127.0.0.1:*; "
      "media-src 'self' asset: blob: http://127.0.0.1:*; connect-src 'self' https: asset: http://127.0.0.1:8000; "
      "style-src 'self' 'unsafe-inline'; font-src 'self' data:";

}

}
