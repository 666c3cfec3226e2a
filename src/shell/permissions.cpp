/*
 * Decides whether a caller may run a shell operation. The caller is judged first, then the
 * operation's name against a fixed list, and for opening a URL the arguments too. Each step can
 * only refuse, and a call passes when none of them does. Nothing is kept between calls. A name
 * outside the list is refused, so a new operation needs its entry here before it can run.
 */
#include "shell/permissions.hpp"

#include <algorithm>
#include <array>

#include "shell/app_config.hpp"

namespace tess {

namespace {

// The default permission sets of the core groups, the opener, the updater and
// process control: read-only queries of windows and web views (no setter),
// menus and tray icons, the opener's link and reveal operations.
constexpr std::array<std::string_view, 100> granted {
    "plugin:app|version", "plugin:app|name", "plugin:app|identifier", "plugin:app|bundle_type",
    "plugin:app|shell_version", "plugin:app|supports_multiple_windows", "plugin:app|register_listener",
    "plugin:app|remove_listener",

    "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",

    "plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize", "plugin:path|join",
    "plugin:path|dirname", "plugin:path|extname", "plugin:path|basename", "plugin:path|is_absolute",

    "plugin:window|get_all_windows", "plugin:window|scale_factor", "plugin:window|inner_position",
    "plugin:window|outer_position", "plugin:window|inner_size", "plugin:window|outer_size",
    "plugin:window|is_fullscreen", "plugin:window|is_minimized", "plugin:window|is_maximized",
    "plugin:window|is_focused", "plugin:window|is_decorated", "plugin:window|is_resizable",
    "plugin:window|is_maximizable", "plugin:window|is_minimizable", "plugin:window|is_closable",
    "plugin:window|is_visible", "plugin:window|is_enabled", "plugin:window|is_always_on_top", "plugin:window|title",
    "plugin:window|theme", "plugin:window|current_monitor", "plugin:window|primary_monitor",
    "plugin:window|available_monitors", "plugin:window|monitor_from_point", "plugin:window|cursor_position",
    "plugin:window|window_handle", "plugin:window|display_handle", "plugin:window|internal_toggle_maximize",

    "plugin:webview|get_all_webviews", "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:webview|internal_toggle_devtools",

    "plugin:image|new", "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|rgba", "plugin:image|size",

    "plugin:resources|close",

    "plugin:menu|new", "plugin:menu|append", "plugin:menu|prepend", "plugin:menu|insert", "plugin:menu|remove",
    "plugin:menu|remove_at", "plugin:menu|items", "plugin:menu|get", "plugin:menu|popup",
    "plugin:menu|create_default", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu", "plugin:menu|set_as_help_menu", "plugin:menu|text", "plugin:menu|set_text",
    "plugin:menu|is_enabled", "plugin:menu|set_enabled", "plugin:menu|set_accelerator", "plugin:menu|is_checked",
    "plugin:menu|set_checked", "plugin:menu|set_icon",

    "plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_menu", "plugin:tray|set_tooltip", "plugin:tray|set_title", "plugin:tray|set_visible",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_icon_as_template", "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_menu_on_left_click",

    "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",

    "plugin:process|exit", "plugin:process|restart",

    "plugin:updater|check", "plugin:updater|download", "plugin:updater|install", "plugin:updater|download_and_install",
};

// The array's size is written by hand. If it is larger than the number of names, the rest are
// filled with empty views, and an empty operation name would then count as granted. This stops the
// build instead; too many names already fail to compile.
static_assert(std::ranges::none_of(granted, &std::string_view::empty), "every granted operation is named");

constexpr std::array<std::string_view, 4> open_url_scope { "mailto:", "tel:", "http://", "https://" };

bool url_in_scope(nlohmann::json const& args)
{
    // The order matters: contains() comes before args["url"], because reading an absent key of a
    // const json object is undefined, and the string test comes before get_ref, which throws on
    // another type.
    if (!args.is_object() || !args.contains("url") || !args["url"].is_string())
        return false;
    auto const& url = args["url"].get_ref<std::string const&>();
    return std::ranges::any_of(open_url_scope, [&](std::string_view prefix) { return url.starts_with(prefix); });
}

}

bool is_operation_allowed(Caller const& caller, std::string_view operation, nlohmann::json const& args)
{
    // Both conditions must hold: the right window showing a foreign page is refused, and so is the
    // application's page under another label.
    if (caller.window_label != app_config::window_label || !caller.local_page)
        return false;
    if (std::ranges::find(granted, operation) == granted.end())
        return false;
    // The one operation whose arguments are looked at here; the others are granted by name,
    // whatever their arguments hold.
    if (operation == "plugin:opener|open_url")
        return url_in_scope(args);
    return true;
}

}
