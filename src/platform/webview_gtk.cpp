#include "platform/webview.hpp"

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <fcntl.h>

#include "base/directories.hpp"
#include "base/download_name.hpp"
#include "base/mime_type.hpp"
#include "base/text.hpp"
#include "base/unique_fd.hpp"
#include "base/write_all.hpp"
#include "base/try.hpp"
#include <unistd.h>

namespace tess::platform {

namespace {

constexpr char const* bridge_channel = "tessellarium";
constexpr char const* bridge_world = "tessellarium-bridge";
// The page's language and theme, reported from the bridge's world.
constexpr char const* appearance_channel = "appearance";
// The page's word that it has saved what it must before the window closes.
constexpr char const* closing_channel = "closing";
// How long a closing window waits for that word.
constexpr guint close_wait_ms = 3000;
// A file the page saves into the download folder, answered once it is there.
constexpr char const* save_channel = "save";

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
    // The last web page the user asked for; see on_decide_policy.
    std::string gesture_uri {};
};

// The one window's web view, for messages the shell sends on its own.
WebKitWebView* g_view = nullptr;

// The documents the view has shown, counted: each numbers its calls from one,
// so an answer to a call of a page since reloaded would reach the new page's
// call of that number.
unsigned g_document = 0;

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_COMMITTED)
        ++g_document;
}

struct DialogButtons {
    char const* accept;
    char const* cancel;
};

// The page shows Chinese for every language but English.
DialogButtons dialog_buttons(bool english)
{
    if (english)
        return { "OK", "Cancel" };
    return { "确定", "取消" };
}

bool has_scheme(std::string_view uri, std::string_view scheme)
{
    return uri.size() > scheme.size() && uri.starts_with(scheme) && uri[scheme.size()] == ':';
}

// The body as a stream the loader reads; a file body is read from its own
// descriptor in blocks. Answers nothing when the descriptor cannot be copied.
GInputStream* body_stream(HttpResponse& response, gint64& size)
{
    if (response.file_body) {
        int fd = ::fcntl(response.file_body->file->get(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
        size = static_cast<gint64>(response.file_body->length);
        return g_unix_input_stream_new(fd, TRUE);
    }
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
    std::optional<std::string_view> range;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (char const* value = soup_message_headers_get_one(headers, "Range"))
            range = value;
    }
    finish(request, shell.handlers.serve_asset(webkit_uri_scheme_request_get_path(request), range));
}

std::string object_text(JSCValue* object, char const* name)
{
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (jsc_value_is_string(value)) {
        gchar* chars = jsc_value_to_string(value);
        text = chars;
        g_free(chars);
    }
    g_object_unref(value);
    return text;
}

// A call waiting for its answer: the document that made it, and the number
// the bridge's world gave it, which its answer carries back.
struct PendingCall {
    unsigned document;
    double id;
};

std::optional<PendingCall> pending_call(JSCValue* message)
{
    if (!jsc_value_is_object(message))
        return std::nullopt;
    JSCValue* value = jsc_value_object_get_property(message, "id");
    std::optional<PendingCall> call;
    if (jsc_value_is_number(value))
        call = PendingCall { g_document, jsc_value_to_double(value) };
    g_object_unref(value);
    return call;
}

// Answers the bridge's call `id` with the JSON text of its answer. The answer
// goes in as a script of the bridge's world, as the shell's events do: a
// message's script objects live in a context WebKit drops after some idle
// seconds, so none is kept for an answer that may come minutes later
// (decisions.md: webkit-on-its-thread). The answer to a document since
// replaced has no call left to reach.
void answer_call(PendingCall const& call, std::string answer)
{
    if (!g_view || call.document != g_document)
        return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "id", "d", call.id);
    // Megabytes of a list: handed over as they stand, not copied or checked
    // again (the shell's JSON texts are valid UTF-8 without NUL).
    auto* text = new std::string(std::move(answer));
    g_variant_dict_insert_value(&arguments, "answer",
        g_variant_new_from_data(G_VARIANT_TYPE_STRING, text->c_str(), text->size() + 1, TRUE,
            [](gpointer held) { delete static_cast<std::string*>(held); }, text));
    GVariant* values = g_variant_ref_sink(g_variant_dict_end(&arguments));
    webkit_web_view_call_async_javascript_function(g_view, "window.__tessAnswer(id, answer);", -1, values, bridge_world,
        nullptr, nullptr, nullptr, nullptr);
    g_variant_unref(values);
}

std::string failure_text(std::string const& error)
{
    return dump_json({ { "ok", false }, { "error", error } });
}

// The page's call {id, payload}: read at once, answered by id.
void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    auto const call = pending_call(value);
    if (!call)
        return;
    char const* uri = webkit_web_view_get_uri(shell.view);
    bool from_app_page = uri && shell.handlers.is_page(uri);
    shell.handlers.invoke(object_text(value, "payload"), from_app_page,
        [call = *call](std::string answer) { answer_call(call, std::move(answer)); });
}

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

// The window's page is replaced only by the page's own documents; a web page
// the user asked for in its place opens in the system browser.
gboolean decide_response(Shell& shell, WebKitResponsePolicyDecision* response)
{
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
        return FALSE;
    std::string const uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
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

std::filesystem::path unused_download_path(std::filesystem::path const& folder, std::string_view suggested)
{
    auto name = std::filesystem::path(std::string(suggested)).filename();
    if (name.empty() || name == "." || name == "..")
        name = "download";
    auto stem = name.stem().string();
    auto extension = name.extension().string();
    std::error_code error;
    auto path = folder / name;
    for (int number = 1; std::filesystem::exists(path, error); ++number)
        path = folder / (stem + " (" + std::to_string(number) + ")" + extension);
    return path;
}

// The name the page gave a download it started, which stands before the
// server's.
constexpr char const* download_name_key = "tess-name";
constexpr char const* download_failure_key = "tess-failure";
constexpr char const* download_reply_key = "tess-reply";

void set_failure(WebKitDownload* download, char const* text)
{
    // The first reason stands: a refused answer is cancelled, which fails again.
    if (!g_object_get_data(G_OBJECT(download), download_failure_key))
        g_object_set_data_full(G_OBJECT(download), download_failure_key, g_strdup(text), g_free);
}

bool is_refused_status(WebKitDownload* download)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    guint const status = response ? webkit_uri_response_get_status_code(response) : 0;
    // A data URL has no status.
    return status != 0 && (status < 200 || status >= 300);
}

// What the page saves goes into the user's download folder under a name no
// file there has yet; an error page of the server is not saved as the file.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer)
{
    if (is_refused_status(download)) {
        set_failure(download, "the server refused the file");
        webkit_download_cancel(download);
        return TRUE;
    }
    auto folder = download_folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    auto const* own_name = static_cast<char const*>(g_object_get_data(G_OBJECT(download), download_name_key));
    WebKitURIResponse* response = webkit_download_get_response(download);
    char const* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    // The page names a picture before it knows its type.
    auto path = own_name ? unused_download_path(folder, name_for_type(own_name, type ? type : ""))
                         : unused_download_path(folder, suggested ? suggested : "");
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri)
        return FALSE;
    // A file that appears meanwhile is not replaced: the download fails instead.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void on_download_failed(WebKitDownload* download, GError* failure, gpointer)
{
    set_failure(download, failure ? failure->message : "failed");
}

// A save the page asked for hears of its end through its answer: the
// saved file's path.
void on_download_finished(WebKitDownload* download, gpointer)
{
    auto const* call = static_cast<PendingCall const*>(g_object_get_data(G_OBJECT(download), download_reply_key));
    if (!call)
        return;
    auto const* failure = static_cast<char const*>(g_object_get_data(G_OBJECT(download), download_failure_key));
    if (failure) {
        answer_call(*call, failure_text(to_valid_utf8(failure)));
    } else {
        std::string path;
        if (char const* uri = webkit_download_get_destination(download)) {
            if (gchar* name = g_filename_from_uri(uri, nullptr, nullptr)) {
                path = to_valid_utf8(name);
                g_free(name);
            }
        }
        answer_call(*call, dump_json({ { "ok", true }, { "value", path } }));
    }
    g_object_set_data(G_OBJECT(download), download_reply_key, nullptr);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), data);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), data);
}

// The addresses a save may fetch: the web, the page's own data and the
// shell's local files (the cache roots only, as the asset scheme serves them).
bool is_savable(Shell const& shell, std::string_view uri)
{
    return is_web(uri) || has_scheme(uri, "data") || has_scheme(uri, shell.window.asset_scheme);
}

// The answer's bytes into `to`: its body, or its file in blocks (a cached
// video is never held in memory whole).
Result<void> write_answer(int to, HttpResponse const& answer)
{
    if (!answer.file_body)
        return write_all(to, answer.body);
    std::string block(1 << 20, '\0');
    for (std::uint64_t offset = 0; offset < answer.file_body->length;) {
        auto got = TRY(read_block(*answer.file_body, offset, block));
        TRY(write_all(to, got));
        offset += got.size();
    }
    return {};
}

// The type of the answer's bytes by their first ones, else as it was served.
std::string answer_type(HttpResponse const& answer)
{
    std::array<char, 16> block {};
    auto head = answer.file_body ? read_block(*answer.file_body, 0, block).value_or(std::string_view())
                                 : std::string_view(answer.body).substr(0, block.size());
    std::string type(mime_type("", head));
    if (type == "application/octet-stream")
        return std::string(answer.header("Content-Type").value_or(type));
    return type;
}

// WebKit downloads no custom scheme, so a cached file is copied here: the
// bytes the asset scheme serves for it (its scope checks included) go into a
// new file, created exclusively (see decisions.md: downloads-save).
std::expected<std::filesystem::path, std::string> save_asset(Shell& shell, std::string const& uri, std::string const& name)
{
    GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!parsed)
        return std::unexpected(std::string("this address cannot be saved"));
    std::string const encoded_path = g_uri_get_path(parsed);
    g_uri_unref(parsed);
    auto const answer = shell.handlers.serve_asset(encoded_path, std::nullopt);
    if (answer.status != 200)
        return std::unexpected("the file cannot be read (" + std::to_string(answer.status) + ")");
    auto const folder = download_folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    auto const typed_name = name_for_type(name, answer_type(answer));
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto path = unused_download_path(folder, typed_name);
        UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!file.is_open() && errno == EEXIST)
            continue;
        if (!file.is_open())
            return std::unexpected("the file cannot be written: " + os_error_text(errno));
        if (auto written = write_answer(file.get(), answer); !written) {
            std::filesystem::remove(path, error);
            return std::unexpected("the file cannot be written: " + written.error().text());
        }
        return path;
    }
    return std::unexpected(std::string("no free name in the download folder"));
}

// The page's save of {id, url, name}: the shell downloads the address into
// the download folder and answers the file's path, or fails with the reason.
void on_save_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    auto const call = pending_call(value);
    if (!call)
        return;
    char const* page_uri = webkit_web_view_get_uri(shell.view);
    if (!page_uri || !shell.handlers.is_page(page_uri)) {
        answer_call(*call, failure_text("save not allowed"));
        return;
    }
    auto const uri = object_text(value, "url");
    auto const name = object_text(value, "name");
    if (!is_savable(shell, uri)) {
        answer_call(*call, failure_text("this address cannot be saved"));
        return;
    }
    if (has_scheme(uri, shell.window.asset_scheme)) {
        auto saved = save_asset(shell, uri, name);
        if (saved)
            answer_call(*call, dump_json({ { "ok", true }, { "value", to_valid_utf8(saved->native()) } }));
        else
            answer_call(*call, failure_text(saved.error()));
        return;
    }
    WebKitDownload* download = webkit_web_view_download_uri(shell.view, uri.c_str());
    g_object_set_data_full(G_OBJECT(download), download_name_key, g_strdup(name.c_str()), g_free);
    g_object_set_data_full(G_OBJECT(download), download_reply_key, new PendingCall(*call),
        [](gpointer owned) { delete static_cast<PendingCall*>(owned); });
    // The web context holds the download until it has finished.
    g_object_unref(download);
}

// A web page that failed to replace the window's page leaves it in place,
// without the web view's error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer data)
{
    return !is_own_page(*static_cast<Shell*>(data), uri);
}

// The page's script dialogs as dialogs of the main window, titled with the
// program's name, in the page's language; they follow the page's theme
// through the application's dark-theme setting.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* request, gpointer data)
{
    auto& shell = *static_cast<Shell*>(data);
    auto const kind = webkit_script_dialog_get_dialog_type(request);
    // A WebDriver session answers the dialogs itself, through WebKit's own.
    if (kind == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM || webkit_web_view_is_controlled_by_automation(shell.view))
        return FALSE;
    auto const buttons = dialog_buttons(shell.english);
    GtkWidget* dialog = gtk_message_dialog_new(shell.toplevel, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        kind == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
        webkit_script_dialog_get_message(request));
    gtk_window_set_title(GTK_WINDOW(dialog), shell.window.title.c_str());
    if (kind != WEBKIT_SCRIPT_DIALOG_ALERT)
        gtk_dialog_add_button(GTK_DIALOG(dialog), buttons.cancel, GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), buttons.accept, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* entry = nullptr;
    if (kind == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(request));
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry, FALSE, FALSE, 0);
        gtk_widget_show(entry);
    }
    bool const accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (kind == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(request, accepted);
    // A prompt left without a text answers null, as a cancelled one should.
    if (kind == WEBKIT_SCRIPT_DIALOG_PROMPT && accepted)
        webkit_script_dialog_prompt_set_text(request, gtk_entry_get_text(GTK_ENTRY(entry)));
    gtk_widget_destroy(dialog);
    return TRUE;
}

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

void register_scheme(WebKitWebContext* context, std::string const& scheme, WebKitURISchemeRequestCallback callback, Shell& shell)
{
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), callback, &shell, nullptr);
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
    register_scheme(context, window.app_scheme, serve_app_scheme, shell);
    register_scheme(context, window.asset_scheme, serve_asset_scheme, shell);
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &shell);
    if (window.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
        if (!window.loopback_certificate.empty()) {
            if (auto allowed = allow_loopback_certificates(context, window.loopback_certificate); !allowed)
                return allowed;
        }
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content, bridge_channel, bridge_world))
        return std::unexpected(std::string("Bridge { reason: \"cannot register the message handler\" }"));
    g_signal_connect(content, "script-message-received::tessellarium", G_CALLBACK(on_script_message), &shell);
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content, appearance_channel, bridge_world))
        return std::unexpected(std::string("Bridge { reason: \"cannot register the appearance handler\" }"));
    g_signal_connect(content, "script-message-received::appearance", G_CALLBACK(on_appearance), &shell);
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content, closing_channel, bridge_world))
        return std::unexpected(std::string("Bridge { reason: \"cannot register the closing handler\" }"));
    g_signal_connect(content, "script-message-received::closing", G_CALLBACK(on_closing), &shell);
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content, save_channel, bridge_world))
        return std::unexpected(std::string("Bridge { reason: \"cannot register the save handler\" }"));
    g_signal_connect(content, "script-message-received::save", G_CALLBACK(on_save_message), &shell);
    add_user_script(content, window.page_script, nullptr);
    add_user_script(content, window.bridge_script, bridge_world);

    shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
        "is-controlled-by-automation", window.automation ? TRUE : FALSE, nullptr));
    apply_stored_theme(shell, content);
    g_object_unref(content);
    g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
    g_signal_connect(shell.view, "load-failed", G_CALLBACK(on_load_failed), &shell);
    g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(shell.view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
    g_signal_connect(shell.view, "create", G_CALLBACK(on_create), &shell);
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

std::filesystem::path download_folder()
{
    char const* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return special ? std::filesystem::path(special) : std::filesystem::path(g_get_home_dir()) / "Downloads";
}

void post_page_message(std::string message_json)
{
    post_to_main_thread([message_json = std::move(message_json)] {
        if (!g_view)
            return;
        // JSON text is a JavaScript expression; the bridge's world passes it on.
        auto script = "window.postMessage({ tessellarium: 'event', message: " + message_json + " }, '*');";
        webkit_web_view_evaluate_javascript(g_view, script.c_str(), -1, bridge_world, nullptr, nullptr, nullptr, nullptr);
    });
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
