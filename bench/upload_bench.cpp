// Memory and time of upload_file through the real argument reader, the
// bytes given as the page gives them (a JSON array of numbers, about 3.6
// characters a byte):
//   - tess-invoke reading the arguments from standard input: the whole
//     process's peak resident memory (the goal: under 60 MiB for 20 MiB);
//   - the window's path, the bridge message read from memory: the growth of
//     this process's peak above the message text it already holds.
//
//   upload_bench [mib=20]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <iostream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "app/all_commands.hpp"
#include "shell/dispatcher.hpp"
#include "shell/invoke_message.hpp"
#include "support/test_context.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long peak_rss_mib()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr std::string_view arguments_head = R"({"request":{"name":"clip.mp4","bytes":[)";
constexpr std::string_view arguments_tail = "]}}";

// Bytes `from` to `to` of the upload as the array's text.
void append_byte_numbers(std::string& out, std::size_t from, std::size_t to)
{
    for (std::size_t index = from; index < to; ++index) {
        if (index)
            out += ',';
        out += std::to_string((index * 131 + index / 7) & 255);
    }
}

// Written a piece at a time, so that this process stays small while its
// child's peak is measured: a spawned child's figure starts from it.
void write_arguments(std::filesystem::path const& path, std::size_t bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << arguments_head;
    std::string piece;
    for (std::size_t from = 0; from < bytes; from += 1 << 20) {
        piece.clear();
        append_byte_numbers(piece, from, std::min(bytes, from + (1 << 20)));
        file << piece;
    }
    file << arguments_tail;
}

std::string invoke_message(std::size_t bytes)
{
    std::string text = R"({"cmd":"upload_file","args":)";
    text.reserve(bytes * 4);
    text += arguments_head;
    append_byte_numbers(text, 0, bytes);
    text += arguments_tail;
    text += '}';
    return text;
}

struct ChildRun {
    int status;
    double seconds;
    long peak_rss_mib;
};

// Runs tess-invoke with the file on its standard input.
ChildRun run_tess_invoke(std::filesystem::path const& data_dir, std::filesystem::path const& input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string data = data_dir.string();
    char const* argv[] = { TESS_INVOKE_PATH, "--data-dir", data.c_str(), "upload_file", "-", nullptr };
    auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, TESS_INVOKE_PATH, &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        return { -1, 0, 0 };
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds_since(start), usage.ru_maxrss / 1024 };
}

}

int main(int argc, char** argv)
{
    std::size_t const mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
    tess::testing::TestContext test;

    {
        auto input = test.data_dir().parent_path() / "upload-arguments.json";
        write_arguments(input, mib << 20);
        auto run = run_tess_invoke(test.data_dir(), input);
        if (run.status != 0) {
            std::cerr << "tess-invoke upload_file failed with status " << run.status << "\n";
            return 1;
        }
        std::cout << "tess-invoke upload_file - (" << mib << " MiB, " << (std::filesystem::file_size(input) >> 20)
                  << " MiB of text): " << run.seconds << " s, peak RSS " << run.peak_rss_mib << " MiB\n";
        std::filesystem::remove(input);
    }

    auto message = invoke_message(mib << 20);
    auto before = peak_rss_mib();
    auto start = Clock::now();
    auto call = tess::read_invoke_message(message);
    message = std::string();
    if (!call) {
        std::cerr << "message refused: " << call.error() << "\n";
        return 1;
    }
    tess::Dispatcher dispatcher(tess::all_commands(), test.context(), [](std::function<void()> job) { job(); });
    std::promise<tess::CommandAnswer> answered;
    dispatcher.invoke(std::move(*call), [&](tess::CommandAnswer answer) { answered.set_value(std::move(answer)); });
    auto answer = answered.get_future().get();
    auto seconds = seconds_since(start);
    if (!answer) {
        std::cerr << "upload failed: " << answer.error() << "\n";
        return 1;
    }
    std::cout << "bridge message from memory (" << mib << " MiB): " << seconds << " s, peak RSS " << before << " -> "
              << peak_rss_mib() << " MiB\n";
    return 0;
}
