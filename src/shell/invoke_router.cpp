#include "shell/invoke_router.hpp"

#include "base/text.hpp"
#include "shell/app_config.hpp"
#include "shell/invoke_message.hpp"
#include "shell/permissions.hpp"

namespace tess {

std::string answer_text(CommandAnswer const& answer)
{
    if (!answer)
        return dump_json({ { "ok", false }, { "error", answer.error() } });
    // A list's answer runs to megabytes: its text is copied once, into room
    // sized ahead, not into a value and then out of it.
    constexpr std::string_view head = R"({"ok":true,"value":)";
    std::string text;
    text.reserve(head.size() + (is_json_text_value(*answer) ? answer->get_binary().size() : 0) + 1);
    text += head;
    append_json(*answer, text);
    text += '}';
    return text;
}

void route_invoke(
    InvokeRoutes const& routes, std::string payload, bool from_app_page, std::function<void(std::string)> reply)
{
    auto call = read_invoke_message(payload);
    // An upload's text is several times its bytes; it goes before the command runs.
    std::string().swap(payload);
    if (!call) {
        reply(answer_text(std::unexpected(std::move(call.error()))));
        return;
    }
    auto const& name = call->command();
    // Only the app's own page reaches commands, never a page it navigated to.
    if (!from_app_page) {
        reply(answer_text(std::unexpected(name + " not allowed")));
        return;
    }
    Caller const caller { std::string(app_config::window_label), true };
    if (is_updater_operation(name) && is_operation_allowed(caller, name, call->payload())) {
        auto started = routes.tasks.spawn([&routes, name, args = call->payload(), reply] {
            auto answer = run_updater_operation(routes.updater, name, args, routes.send_to_channel);
            routes.post_to_main_thread([answer = std::move(answer), reply] { reply(answer_text(answer)); });
        });
        if (!started)
            reply(answer_text(std::unexpected(started.error().text())));
        return;
    }
    if (is_shell_operation(name)) {
        reply(answer_text(run_shell_operation(caller, name, call->payload(), routes.services)));
        return;
    }
    routes.dispatcher.invoke(
        std::move(*call), [reply = std::move(reply)](CommandAnswer answer) { reply(answer_text(answer)); });
}

}
