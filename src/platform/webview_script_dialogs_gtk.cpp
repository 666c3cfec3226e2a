#include "platform/webview_shell_gtk.hpp"

namespace tess::platform {

namespace {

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

}

void add_script_dialogs(WebKitWebView* view, Shell& shell)
{
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
}

}
