#include "platform/webview_shell_gtk.hpp"

namespace tess::platform {

namespace {

bool is_own_page(Shell const& shell, std::string_view uri)
{
    // about: for empty frames, blob: for the page's own objects (they carry its origin).
    return shell.handlers.is_page(uri) || has_scheme(uri, "about") || has_scheme(uri, "blob");
}

bool is_web(std::string_view uri)
{
    return has_scheme(uri, "http") || has_scheme(uri, "https");
}

bool is_external(std::string_view uri)
{
    return is_web(uri) || has_scheme(uri, "mailto") || has_scheme(uri, "tel");
}

// The app's page in a frame would be a second app under someone else's page,
// with the app's origin and storage: a frame never shows it.
bool is_app_document(Shell const& shell, std::string_view uri)
{
    return shell.handlers.is_page(uri) || has_scheme(uri, shell.window.app_scheme);
}

// The window's page is replaced only by the page's own documents; a web page
// the user asked for in its place opens in the system browser. A frame shows
// anything but the app's page.
gboolean decide_response(Shell& shell, WebKitResponsePolicyDecision* response)
{
    std::string const uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        if (!is_app_document(shell, uri))
            return FALSE;
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(response));
        return TRUE;
    }
    if (is_own_page(shell, uri))
        return FALSE;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(response));
    if (!shell.gesture_uri.empty() && shell.gesture_uri == uri)
        shell.handlers.open_external(uri);
    shell.gesture_uri.clear();
    return TRUE;
}

// The window stays on the page's own origin, so no other site can reach the
// bridge; other links the user follows open in the system's programs. A
// frame's navigation is the frame's own, whatever started it (the trends
// preview is made during a click), but the decision cannot tell a frame from
// the window: every web page passes here and one that would replace the
// window's page is stopped at its response, remembered here if the user
// asked for it. The preview's sandbox keeps it from navigating the window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return decide_response(shell, WEBKIT_RESPONSE_POLICY_DECISION(decision));
    auto* navigation = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string_view uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
    bool const gesture = webkit_navigation_action_is_user_gesture(navigation);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (is_own_page(shell, uri) || is_web(uri))) {
        if (is_web(uri) && gesture)
            shell.gesture_uri = uri;
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    if (is_external(uri) && gesture)
        shell.handlers.open_external(std::string(uri));
    return TRUE;
}

// window.open never makes a second window: a web page goes to the system
// browser and the page gets no window object back. WebKit asks only for an
// opening it lets through its pop-up blocking, that is one the user started.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* navigation, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    std::string const uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
    if (is_external(uri))
        shell.handlers.open_external(uri);
    return nullptr;
}

// A web page that failed to replace the window's page leaves it in place,
// without the web view's error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer data)
{
    return !is_own_page(*static_cast<Shell*>(data), uri);
}

}

void add_navigation_policy(WebKitWebView* view, Shell& shell)
{
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &shell);
    g_signal_connect(view, "create", G_CALLBACK(on_create), &shell);
}

}
