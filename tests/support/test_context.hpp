#pragma once

#include <filesystem>
#include <string>

#include "platform/clock.hpp"
#include "platform/opener.hpp"
#include "platform/path_resolver.hpp"
#include "shell/command_context.hpp"
#include "shell/dispatcher.hpp"
#include "shell/task_pool.hpp"

namespace tess::testing {

// A fresh temporary directory, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The context a command sees, around a temporary data directory, a
// recording opener and the system clock. Settings default to the compiled-in
// text; tests point them at loopback servers.
class TestContext {
public:
    explicit TestContext(std::string settings_text = std::string(compiled_settings_text()));

    CommandContext const& context() const { return m_context; }
    std::filesystem::path data_dir() const { return m_root.path() / "data"; }
    std::filesystem::path resource_dir() const { return m_root.path() / "resources"; }
    platform::RecordingOpener const& opener() const { return m_opener; }

    // Runs one command through the real dispatcher and waits for its answer.
    CommandAnswer invoke(std::string const& name, nlohmann::json payload = nlohmann::json::object()) const;

private:
    TempDir m_root;
    std::string m_settings_text;
    platform::FixedPathResolver m_paths;
    platform::RecordingOpener m_opener;
    platform::SystemClock m_clock;
    mutable TaskPool m_tasks;
    CommandContext m_context;
};

// Runs one command through the real dispatcher and answers what the page
// receives: the answer as its JSON text reads back, or the rejection text.
CommandAnswer invoke_command(CommandContext const&, std::string const& name, nlohmann::json payload);
// The text the page receives, for checks of key order.
std::string answer_text(CommandContext const&, std::string const& name, nlohmann::json payload = nlohmann::json::object());
// The same for arguments already read, as the bridge passes them on.
std::string answer_text(CommandContext const&, CommandArgs call);

// Reads a whole file; the empty text when it cannot be read.
std::string read_file(std::filesystem::path const&);

}
