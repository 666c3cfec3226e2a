#pragma once

// What the window's parts share: the shell's state and the functions that
// attach each part to the web view. Only the web view's own files include it.

#include <filesystem>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/webview.hpp"

namespace tess::platform {

// The script world of the top frame the bridge runs in, apart from the page's.
inline constexpr char const* bridge_world = "tessellarium-bridge";

struct Shell {
    WebviewWindow const& window;
    WebviewHandlers const& handlers;
    WebKitWebView* view { nullptr };
    GtkWindow* toplevel { nullptr };
    guint icon_source { 0 };
    bool english { false };
    bool close_asked { false };
    guint close_source { 0 };
    bool dark { false };
    // Where the page's last reported theme is kept for the next start.
    std::filesystem::path theme_file {};
    // The last web page the user asked for (webview_navigation_policy_gtk.cpp).
    std::string gesture_uri {};
};

// The one window's web view, for messages the shell sends on its own.
extern WebKitWebView* g_view;

bool has_scheme(std::string_view uri, std::string_view scheme);

// The app's own scheme and the asset scheme, served by the shell's handlers.
void register_page_schemes(WebKitWebContext*, Shell&);

// The page's calls through the bridge's world, answered by id.
bool add_bridge_calls(WebKitUserContentManager*, Shell&);
// Follows the documents the view shows, so that no answer reaches a later one.
void follow_documents(WebKitWebView*);

// What the view may show, and what goes to the system's programs instead.
void add_navigation_policy(WebKitWebView*, Shell&);

// The page's alert, confirm and prompt as dialogs of the window.
void add_script_dialogs(WebKitWebView*, Shell&);

// Where a file the page saves through a download link goes.
void add_download_destination(WebKitWebContext*);

}
