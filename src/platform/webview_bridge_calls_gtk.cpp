#include "platform/webview_shell_gtk.hpp"

#include <optional>

namespace tess::platform {

namespace {

constexpr char const* bridge_channel = "tessellarium";

// The documents the view has shown, counted: each numbers its calls from one,
// so an answer to a call of a page since reloaded would reach the new page's
// call of that number.
unsigned g_document = 0;

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_COMMITTED)
        ++g_document;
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

}

bool add_bridge_calls(WebKitUserContentManager* content, Shell& shell)
{
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content, bridge_channel, bridge_world))
        return false;
    g_signal_connect(content, "script-message-received::tessellarium", G_CALLBACK(on_script_message), &shell);
    return true;
}

void follow_documents(WebKitWebView* view)
{
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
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

}
