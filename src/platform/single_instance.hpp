#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/desktop_tool_error.hpp"

namespace tess::platform {

// The one running program of a data folder: a lock on a file in the folder,
// held as long as the program runs, and a socket beside it on which a later
// start asks the running program to show its window.
class SingleInstance {
public:
    // Takes the folder's lock and listens for later starts; `show` runs on
    // the main loop with the later start's startup-notification id (empty
    // when it had none). Answers nullptr when another process holds the lock
    // for longer than `wait` (a restarted program waits for the one it
    // replaces to end).
    static Result<std::unique_ptr<SingleInstance>> claim(std::filesystem::path const& folder,
        std::function<void(std::string const& startup_id)> show, std::chrono::milliseconds wait = {});
    ~SingleInstance();
    SingleInstance(SingleInstance const&) = delete;
    SingleInstance& operator=(SingleInstance const&) = delete;

    struct State;

private:
    explicit SingleInstance(std::unique_ptr<State>);
    std::unique_ptr<State> m_state;
};

// Asks the program that holds the folder's lock to show its window.
Result<void> ask_to_show(std::filesystem::path const& folder, std::string_view startup_id);

}
