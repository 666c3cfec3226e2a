#include "platform/webview_shell_gtk.hpp"

#include <fstream>

#include <nlohmann/json.hpp>

#include "base/directories.hpp"
#include "base/text.hpp"

namespace tess::platform {

WebKitWebView* g_view = nullptr;

bool has_scheme(std::string_view uri, std::string_view scheme)
{
    return uri.size() > scheme.size() && uri.starts_with(scheme) && uri[scheme.size()] == ':';
}

namespace {

// The page's language and theme, reported from the bridge's world.
constexpr char const* appearance_channel = "appearance";
// The page's word that it has saved what it must before the window closes.
constexpr char const* closing_channel = "closing";
// How long a closing window waits for that word.
constexpr guint close_wait_ms = 3000;

bool object_flag(JSCValue* object, char const* name)
{
    JSCValue* value = jsc_value_object_get_property(object, name);
    bool const flag = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    g_object_unref(value);
    return flag;
}

// Only two facts are taken from the page's report, so nothing it holds can
// reach further: whether it shows English, and whether it is dark.
void on_appearance(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    JSCValue* report = webkit_javascript_result_get_js_value(message);
    if (!jsc_value_is_object(report))
        return;
    shell.english = object_flag(report, "english");
    bool const dark = object_flag(report, "dark");
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    if (dark != shell.dark) {
        shell.dark = dark;
        std::ofstream(shell.theme_file, std::ios::trunc) << (dark ? "dark" : "light");
    }
}

void close_window(Shell& shell)
{
    if (shell.toplevel) {
        // Destroying it ends the main loop; nothing may touch it after.
        auto* toplevel = GTK_WIDGET(shell.toplevel);
        shell.toplevel = nullptr;
        gtk_widget_destroy(toplevel);
    }
}

// The user's close first asks the page to save what is pending; the window
// closes when the page says it is done, after the wait at the latest, or at
// once on a second close.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    if (shell.close_asked)
        return FALSE;
    shell.close_asked = true;
    webkit_web_view_evaluate_javascript(shell.view, "window.postMessage({ tessellarium: 'close-request' }, '*');", -1,
        bridge_world, nullptr, nullptr, nullptr, nullptr);
    shell.close_source = g_timeout_add(close_wait_ms, [](gpointer waiting) -> gboolean {
        auto& closing = *static_cast<Shell*>(waiting);
        closing.close_source = 0;
        close_window(closing);
        return G_SOURCE_REMOVE;
    }, &shell);
    return TRUE;
}

// A WebDriver session that closes the window closes it as the user's close
// button does: the page saves first and the program ends.
void on_automation_close(WebKitWebView*, gpointer data)
{
    on_delete(nullptr, nullptr, data);
}

void on_closing(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    if (shell.close_asked)
        close_window(shell);
}

void add_user_script(WebKitUserContentManager* content, std::string const& source, char const* world)
{
    WebKitUserScript* script = world
        ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
        : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

bool stored_dark(std::filesystem::path const& theme_file)
{
    std::string theme;
    std::ifstream(theme_file) >> theme;
    return theme == "dark";
}

// The window starts in the theme the page last reported: the web view's
// background, GTK's variant for the dialogs, and the page's root class set
// before its style sheet applies, so the dark theme shows no light frame.
void apply_stored_theme(Shell& shell, WebKitUserContentManager* content)
{
    shell.dark = stored_dark(shell.theme_file);
    GdkRGBA background {};
    if (gdk_rgba_parse(&background, std::string(shell.dark ? shell.window.dark_background : shell.window.light_background).c_str()))
        webkit_web_view_set_background_color(shell.view, &background);
    if (!shell.dark)
        return;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    add_user_script(content, "document.documentElement.classList.add('dark');", nullptr);
}

// The web view's storage holds what the page keeps (platform
// cookies among it), so its directories are owner-only, also when an older
// run left them open to others (see decisions.md: owner-only-files).
std::filesystem::path web_data_dir(std::string const& storage_name)
{
    return std::filesystem::path(g_get_user_data_dir()) / storage_name;
}

std::expected<WebKitWebContext*, std::string> private_web_context(std::string const& storage_name)
{
    auto data_dir = web_data_dir(storage_name);
    auto cache_dir = std::filesystem::path(g_get_user_cache_dir()) / storage_name;
    for (auto const& dir : { data_dir, cache_dir }) {
        if (auto made = create_private_dir(dir); !made)
            return std::unexpected("WebStorage { reason: " + dump_json(made.error().text()) + " }");
    }
    WebKitWebsiteDataManager* storage = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(storage);
    g_object_unref(storage);
    return context;
}

// A broken icon leaves the window with the desktop's default one.
void set_window_icon(GtkWindow* toplevel, std::string_view png)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader)
        return;
    bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<guchar const*>(png.data()), png.size(), nullptr)
        && gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* icon = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr)
        gtk_window_set_icon(toplevel, icon);
    g_object_unref(loader);
}

// GTK scales the 512-pixel icon into every size the window manager may ask
// for, which takes some tens of milliseconds: that is done while the web
// process starts rather than before the page is asked for.
gboolean set_window_icon_when_idle(gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    shell.icon_source = 0;
    set_window_icon(shell.toplevel, shell.window.icon_png);
    return G_SOURCE_REMOVE;
}

WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data)
{
    return static_cast<Shell*>(data)->view;
}

// A test program's loopback stand-in serves a certificate made for its run;
// the web view accepts those from 127.0.0.1 alone, and nothing else changes.
std::expected<void, std::string> allow_loopback_certificates(WebKitWebContext* context, std::filesystem::path const& file)
{
    GError* failure = nullptr;
    GList* certificates = g_tls_certificate_list_new_from_file(file.c_str(), &failure);
    if (failure) {
        std::string reason = failure->message;
        g_error_free(failure);
        return std::unexpected("LoopbackCertificate { reason: " + dump_json(reason) + " }");
    }
    for (GList* item = certificates; item; item = item->next)
        webkit_web_context_allow_tls_certificate_for_host(context, G_TLS_CERTIFICATE(item->data), "127.0.0.1");
    g_list_free_full(certificates, g_object_unref);
    return {};
}

// A WebDriver session drives the program's own window; it asks for no other.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell.window.title.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
}

}

std::expected<void, std::string> run_webview(WebviewWindow const& window, WebviewHandlers const& handlers)
{
    if (!gtk_init_check(nullptr, nullptr))
        return std::unexpected(std::string("GtkInit { reason: \"cannot open display\" }"));
    Shell shell { window, handlers };
    shell.theme_file = web_data_dir(window.storage_name) / "window-theme";

    auto private_context = private_web_context(window.storage_name);
    if (!private_context)
        return std::unexpected(private_context.error());
    // Like the default context it replaces, it lives as long as the process.
    WebKitWebContext* context = *private_context;
    register_page_schemes(context, shell);
    add_download_destination(context);
    if (window.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
        if (!window.loopback_certificate.empty()) {
            if (auto allowed = allow_loopback_certificates(context, window.loopback_certificate); !allowed)
                return allowed;
        }
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (!add_bridge_calls(content, shell))
        return std::unexpected(std::string("Bridge { reason: \"cannot register the message handler\" }"));
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content, appearance_channel, bridge_world))
        return std::unexpected(std::string("Bridge { reason: \"cannot register the appearance handler\" }"));
    g_signal_connect(content, "script-message-received::appearance", G_CALLBACK(on_appearance), &shell);
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content, closing_channel, bridge_world))
        return std::unexpected(std::string("Bridge { reason: \"cannot register the closing handler\" }"));
    g_signal_connect(content, "script-message-received::closing", G_CALLBACK(on_closing), &shell);
    add_user_script(content, window.page_script, nullptr);
    add_user_script(content, window.bridge_script, bridge_world);

    shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
        "is-controlled-by-automation", window.automation ? TRUE : FALSE, nullptr));
    apply_stored_theme(shell, content);
    g_object_unref(content);
    add_navigation_policy(shell.view, shell);
    follow_documents(shell.view);
    add_script_dialogs(shell.view, shell);
    if (window.automation)
        g_signal_connect(shell.view, "close", G_CALLBACK(on_automation_close), &shell);
    g_view = shell.view;

    GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    shell.toplevel = GTK_WINDOW(toplevel);
    gtk_window_set_title(GTK_WINDOW(toplevel), window.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(toplevel), window.width, window.height);
    GdkGeometry hints {};
    hints.min_width = window.min_width;
    hints.min_height = window.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(toplevel), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(toplevel), GTK_WIDGET(shell.view));
    g_signal_connect(toplevel, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(toplevel, "delete-event", G_CALLBACK(on_delete), &shell);
    gtk_widget_show_all(toplevel);
    webkit_web_view_load_uri(shell.view, window.start_url.c_str());

    shell.icon_source = g_idle_add(set_window_icon_when_idle, &shell);

    // The hook runs before the loop dispatches any message of the page.
    handlers.ready();
    gtk_main();
    for (guint source : { shell.icon_source, shell.close_source }) {
        if (source != 0)
            g_source_remove(source);
    }
    g_view = nullptr;
    return {};
}

void present_window(std::string const& startup_id)
{
    if (!g_view)
        return;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(g_view));
    if (!gtk_widget_is_toplevel(toplevel))
        return;
    // The id carries the time of the user's launch, which lets the window
    // manager give this window the focus.
    if (!startup_id.empty())
        gtk_window_set_startup_id(GTK_WINDOW(toplevel), startup_id.c_str());
    gtk_window_present(GTK_WINDOW(toplevel));
}

// Always queued: GLib's invoke would run the job on the calling worker
// whenever the loop is between two iterations, and WebKit's objects belong to
// the loop's thread alone (decisions.md: webkit-on-its-thread).
void post_to_main_thread(std::function<void()> job)
{
    g_idle_add_full(G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(job)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}
