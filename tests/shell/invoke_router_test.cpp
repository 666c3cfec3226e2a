/*
 * Routes messages as the window would and checks the JSON text that comes back, then checks on its
 * own how an answer is wrapped in its envelope. route_invoke takes the message, whether it came
 * from the app's page, and a callback for the answer; depending on the command name, the call
 * reaches the dispatcher, the shell services or the updater, or is refused. The fixture owns these
 * parts, and m_routes, which ties them together, is declared after them.
 */
#include <gtest/gtest.h>

#include <future>

#include "base/text.hpp"
#include "shell/app_config.hpp"
#include "shell/invoke_router.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

class NoProcess final : public platform::ProcessControl {
public:
    // Throwing satisfies [[noreturn]] without calling the real exit.
    [[noreturn]] void exit(int status) const override { throw status; }
    Result<void> restart() const override { return {}; }
};

CommandReply echo(CommandArgs const& args, CommandContext const&)
{
    // Sending the arguments back shows in the answer that they arrived unchanged.
    return args.payload();
}

// The routes of the window around a one-command table; the updater's feed
// is no https address, so its check answers at once with a refusal.
class InvokeRouter : public ::testing::Test {
protected:
    // Routes one message and waits for its one answer.
    std::string route(std::string payload, bool from_app_page = true)
    {
        // The answer may come from another thread, so the test waits for it on a future.
        std::promise<std::string> answer;
        int replies = 0;
        route_invoke(m_routes, std::move(payload), from_app_page, [&](std::string text) {
            // A promise accepts one value and throws at a second, so a further reply is just
            // counted. The count goes up before set_value, which makes it visible once get()
            // returns.
            if (++replies == 1)
                answer.set_value(std::move(text));
        });
        auto text = answer.get_future().get();
        EXPECT_EQ(replies, 1);
        return text;
    }

    testing::TestContext m_test;
    // The runner at the end calls each job at once, on the thread that hands it over.
    Dispatcher m_dispatcher { { { "echo", RunOn::task, echo } }, m_test.context(), [](std::function<void()> job) { job(); } };
    Updater m_updater { { .endpoint = "http://127.0.0.1:1/latest.json", .current_version = "0.1.1", .install = {} } };
    NoProcess m_process;
    ShellServices m_services { m_test.opener(), m_process };
    // Last but the routes, so that its tasks end before what they use goes.
    TaskPool m_tasks;
    InvokeRoutes m_routes {
        m_dispatcher,
        m_updater,
        m_services,
        m_tasks,
        [](std::int64_t, nlohmann::json const&) {},
        [](std::function<void()> job) { job(); },
    };
};

}

TEST_F(InvokeRouter, SendsEachCallWhereItBelongsAndAnswersOnce)
{
    struct Case {
        std::string_view name;
        std::string message;
        bool from_app_page;
        std::string answer;
    };
    // The page counts as well as the name: "echo" works from the app's page and is refused from
    // another. Text that cannot be read still gets an answer, so its sender is not left waiting.
    Case const cases[] = {
        { "a command", R"({"cmd":"echo","args":{"a":1}})", true, R"({"ok":true,"value":{"a":1}})" },
        { "an unknown command", R"({"cmd":"nothing","args":{}})", true,
            R"({"ok":false,"error":")" + command_not_found_text("nothing") + R"("})" },
        { "a shell operation", R"({"cmd":"plugin:app|version","args":{}})", true,
            R"({"ok":true,"value":")" + std::string(app_config::version) + R"("})" },
        { "an updater operation", R"({"cmd":"plugin:updater|check","args":{}})", true,
            R"({"ok":false,"error":"the update endpoint http://127.0.0.1:1/latest.json is not an https address"})" },
        { "an operation the capability refuses", R"({"cmd":"plugin:fs|read_file","args":{}})", true,
            R"({"ok":false,"error":"plugin:fs|read_file not allowed"})" },
        { "another page", R"({"cmd":"echo","args":{}})", false, R"({"ok":false,"error":"echo not allowed"})" },
        { "another page's updater call", R"({"cmd":"plugin:updater|check","args":{}})", false,
            R"({"ok":false,"error":"plugin:updater|check not allowed"})" },
        { "no message", "not json", true, R"({"ok":false,"error":"invalid invoke message"})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are parsed, so key order does not matter here.
        EXPECT_EQ(nlohmann::json::parse(route(c.message, c.from_app_page)), nlohmann::json::parse(c.answer));
    }
}

TEST(InvokeAnswer, WritesTheEnvelopeAroundAnAnswerAsItsTextStands)
{
    struct Case {
        std::string_view name;
        CommandAnswer answer;
        std::string_view text;
    };
    // JSON kept as text holds its own order, "z" before "a", even inside another value; a plain
    // value is written with sorted keys, "a" before "b".
    Case const cases[] = {
        { "text of a list", json_text_value(R"([{"z":1,"a":"中文"}])"), R"({"ok":true,"value":[{"z":1,"a":"中文"}]})" },
        { "a value holding text", nlohmann::json { { "rows", json_text_value(R"({"z":1,"a":2})") } },
            R"({"ok":true,"value":{"rows":{"z":1,"a":2}}})" },
        { "a plain value", nlohmann::json { { "b", 1 }, { "a", "x" } }, R"({"ok":true,"value":{"a":"x","b":1}})" },
        { "a refusal", std::unexpected("bad \"x\""), R"({"error":"bad \"x\"","ok":false})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as text, since parsing would hide the key order.
        EXPECT_EQ(answer_text(c.answer), c.text);
    }
}

}
