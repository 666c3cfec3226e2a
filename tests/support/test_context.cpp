/*
 * Gives tests a temporary command environment and sends commands through the dispatcher as the
 * page would. Arguments are turned into JSON text, read back by read_command_arguments and
 * dispatched over all_commands; the answer is then parsed again from its text or returned as that
 * text. Each call blocks until its answer has arrived.
 */
#include "support/test_context.hpp"

#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>

#include "app/all_commands.hpp"
#include "base/text.hpp"
#include "shell/invoke_message.hpp"

namespace tess::testing {

TempDir::TempDir()
{
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
    // name.
    auto pattern = (std::filesystem::temp_directory_path() / "tess-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // A destructor must not throw, so a failed removal is dropped.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

TestContext::TestContext(std::string settings_text)
    : m_settings_text(std::move(settings_text))
    , m_paths(m_root.path() / "data", m_root.path() / "resources")
    , m_context { m_paths, m_opener, m_clock, m_tasks, m_settings_text }
{
}

CommandAnswer TestContext::invoke(std::string const& name, nlohmann::json payload) const
{
    return invoke_command(m_context, name, std::move(payload));
}

namespace {

CommandAnswer dispatch(CommandContext const& context, CommandArgs call)
{
    // Runs each job at once on the thread that hands it over, so no event loop is needed.
    Dispatcher dispatcher(all_commands(), context, [](std::function<void()> job) { job(); });
    std::promise<CommandAnswer> answered;
    dispatcher.invoke(std::move(call), [&](CommandAnswer answer) { answered.set_value(std::move(answer)); });
    // The callback refers to the promise on this frame, so the frame has to last until the answer
    // is set.
    return answered.get_future().get();
}

// The arguments go through their text and the bridge's reader, as the
// page's do.
CommandAnswer dispatch(CommandContext const& context, std::string const& name, nlohmann::json const& payload)
{
    auto call = read_command_arguments(name, dump_json(payload));
    if (!call)
        return std::unexpected(std::move(call.error()));
    return dispatch(context, std::move(*call));
}

std::string page_text(CommandAnswer const& answer)
{
    return answer ? dump_json(*answer) : answer.error();
}

}

CommandAnswer invoke_command(CommandContext const& context, std::string const& name, nlohmann::json payload)
{
    auto answer = dispatch(context, name, payload);
    if (!answer)
        return answer;
    // Reading the text back gives the value the page would see, not the command's own object.
    return nlohmann::json::parse(dump_json(*answer));
}

std::string answer_text(CommandContext const& context, std::string const& name, nlohmann::json payload)
{
    return page_text(dispatch(context, name, payload));
}

std::string answer_text(CommandContext const& context, CommandArgs call)
{
    return page_text(dispatch(context, std::move(call)));
}

std::string read_file(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}
