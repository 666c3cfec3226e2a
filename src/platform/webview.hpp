#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http_response.hpp"

namespace tess::platform {

// The one window with its web view, as the shell describes it.
struct WebviewWindow {
    std::string title;
    int width;
    int height;
    int min_width;
    int min_height;
    std::string start_url;
    std::string app_scheme;   // the embedded page's own scheme
    std::string asset_scheme; // local files
    std::string page_script;   // injected into the page's world of the top frame
    std::string bridge_script; // injected into the bridge's own world of the top frame
    std::string_view icon_png; // the default window icon, a 512 × 512 RGBA PNG
    // The folder of the web view's own storage (local storage, IndexedDB,
    // its cache) in the user's data and cache directories; kept owner-only.
    std::string storage_name;
    // The page's background in each theme, shown before the page draws.
    std::string_view light_background;
    std::string_view dark_background;
    // Lets a WebDriver session drive the window (the test program only).
    bool automation { false };
    // Certificates (PEM) the web view accepts from 127.0.0.1 in place of a
    // trusted chain: a test program's loopback https stand-in.
    std::filesystem::path loopback_certificate {};
};

struct WebviewHandlers {
    // Whether a document is the page's own: the bridge answers it alone, and
    // the window shows no other.
    std::function<bool(std::string_view uri)> is_page;
    std::function<HttpResponse(std::string_view method, std::string_view path)> serve_app;
    std::function<HttpResponse(std::string_view path, std::optional<std::string_view> range)> serve_asset;
    // One call of the page's invoke function, with its JSON text; `reply`
    // takes the JSON text of the answer and must be called on the main thread.
    std::function<void(std::string payload, bool from_app_page, std::function<void(std::string)> reply)> invoke;
    // A link the window may not follow itself, clicked by the user.
    std::function<void(std::string const& url)> open_external;
    // Called once the window stands, before any call of the page is handled.
    std::function<void()> ready;
};

// Runs the window until it is closed; a failure to start comes back as the
// error's debug form.
std::expected<void, std::string> run_webview(WebviewWindow const&, WebviewHandlers const&);

// Runs `job` later on the thread of the window's event loop, from any thread
// (the caller's own included).
void post_to_main_thread(std::function<void()> job);

// Brings the window to the front, on the main thread: a later start of the
// program asked for it, with its startup-notification id (empty when none).
void present_window(std::string const& startup_id);

// Sends a JSON message to the page, from any thread; the page's API hands it
// to the channel it names. Dropped when no window stands.
void post_page_message(std::string message_json);

}
