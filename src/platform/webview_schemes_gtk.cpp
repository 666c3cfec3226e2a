/*
 * Answers the web view's requests for the app's own scheme and the asset scheme with what the
 * shell's handlers return. Registration ties each scheme to a callback that gets the shared Shell;
 * the callback calls its handler synchronously and passes the response to finish, which turns the
 * body into a stream and completes the request with it or with an error. The Shell is borrowed, so
 * it must outlive any request the context can still deliver.
 */
#include "platform/webview_shell_gtk.hpp"

#include <fcntl.h>

#include <gio/gunixinputstream.h>

namespace tess::platform {

namespace {

// The body as a stream the loader reads; a file body is read from its own
// descriptor in blocks. Answers nothing when the descriptor cannot be copied.
GInputStream* body_stream(HttpResponse& response, gint64& size)
{
    if (response.file_body) {
        // The stream closes its own duplicate, so the response can go away while the loader still
        // reads. A duplicate shares the file offset with the original, so reading starts wherever
        // that descriptor stands.
        int fd = ::fcntl(response.file_body->file->get(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
        size = static_cast<gint64>(response.file_body->length);
        return g_unix_input_stream_new(fd, TRUE);
    }
    // The string moves to the heap before its data pointer is taken, because the bytes refer to it
    // without copying. After the unref below, the stream holds the last reference, and releasing
    // it deletes the string.
    auto* body = new std::string(std::move(response.body));
    size = static_cast<gint64>(body->size());
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
        [](gpointer owner) { delete static_cast<std::string*>(owner); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    return stream;
}

void finish(WebKitURISchemeRequest* request, HttpResponse response)
{
    gint64 size = 0;
    GInputStream* stream = body_stream(response, size);
    if (!stream) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "cannot read the file");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The type goes in both places: the loader reads the response's own type,
    // a script's fetch sees only the header.
    for (auto const& [name, value] : response.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(answer, value.c_str());
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // The response takes ownership of the headers, so they are not released here, unlike the
    // answer and the stream.
    webkit_uri_scheme_response_set_http_headers(answer, headers);
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
}

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    char const* method = webkit_uri_scheme_request_get_http_method(request);
    finish(request, shell.handlers.serve_app(method ? method : "", webkit_uri_scheme_request_get_path(request)));
}

void serve_asset_scheme(WebKitURISchemeRequest* request, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    // Stays empty without a Range header; otherwise it views text owned by the request's headers,
    // valid for this call.
    std::optional<std::string_view> range;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (char const* value = soup_message_headers_get_one(headers, "Range"))
            range = value;
    }
    finish(request, shell.handlers.serve_asset(webkit_uri_scheme_request_get_path(request), range));
}

void register_scheme(WebKitWebContext* context, std::string const& scheme, WebKitURISchemeRequestCallback callback, Shell& shell)
{
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), callback, &shell, nullptr);
}

}

void register_page_schemes(WebKitWebContext* context, Shell& shell)
{
    register_scheme(context, shell.window.app_scheme, serve_app_scheme, shell);
    register_scheme(context, shell.window.asset_scheme, serve_asset_scheme, shell);
}

}
