// The start-up baseline: the least a WebKitGTK program does to show a page
// from a custom scheme and receive one message from it. When the message
// arrives it creates the file named by its first argument. The page is an
// empty one, or the file named by the second argument (which sends the
// message itself).
//   startup_baseline READY_FILE [PAGE_FILE]

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr std::string_view empty_page = "<!doctype html><html><body><script>"
                                       "window.webkit.messageHandlers.bench.postMessage('ready');"
                                       "</script></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer page)
{
    auto const& text = *static_cast<std::string const*>(page);
    GInputStream* stream = g_memory_input_stream_new_from_data(text.data(), static_cast<gssize>(text.size()), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(text.size()), "text/html");
    g_object_unref(stream);
}

void on_message(WebKitUserContentManager*, JSCValue*, gpointer ready_file)
{
    if (FILE* file = std::fopen(static_cast<char const*>(ready_file), "w"))
        std::fclose(file);
}

}

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || !gtk_init_check(nullptr, nullptr))
        return 2;
    std::string page(empty_page);
    if (argc == 3) {
        std::ifstream file(argv[2], std::ios::binary);
        if (!file)
            return 2;
        page = (std::ostringstream() << file.rdbuf()).str();
    }
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bench", serve, &page, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "bench");
    g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), argv[1]);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/index.html");
    gtk_main();
    return 0;
}
