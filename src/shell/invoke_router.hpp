#pragma once

#include <functional>
#include <string>

#include "shell/dispatcher.hpp"
#include "shell/shell_operations.hpp"
#include "shell/task_pool.hpp"
#include "shell/updater.hpp"

namespace tess {

// What a call from the page can reach: the updater, the shell's own
// operations and the command table.
struct InvokeRoutes {
    Dispatcher const& dispatcher;
    Updater& updater;
    ShellServices const& services;
    TaskPool& tasks;
    // Progress of an install, to the page's channel of that id.
    ChannelSender send_to_channel;
    MainThreadPoster post_to_main_thread;
};

// The text the page receives: {"ok":true,"value":…} or {"ok":false,"error":…}.
std::string answer_text(CommandAnswer const&);

// Reads one invoke message of the page and answers it exactly once through
// `reply`: a message that does not read and a page other than the app's
// own are refused; an updater operation runs as a task (it blocks on the
// network), a shell operation at once, anything else through the
// dispatcher. `routes` must outlive the tasks it starts.
void route_invoke(
    InvokeRoutes const&, std::string payload, bool from_app_page, std::function<void(std::string)> reply);

}
