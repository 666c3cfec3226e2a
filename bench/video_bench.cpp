// merge_videos of ten one-minute clips against the bare ffmpeg concat
// command on the same clips, in one run.
//
//   video_bench [clips=10] [seconds=60] [rounds=5]
//
// Rounds alternate which side goes first; both write a new file each round
// and their outputs are removed outside the timings. The command's time
// includes probing the clips, the copy and the check of what it wrote.
// Goal: the command at most 1.1 times the bare concat.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/child_process.hpp"
#include "rounds.hpp"
#include "support/test_context.hpp"

namespace {

namespace fs = std::filesystem;
bool run(std::vector<std::string> const& arguments)
{
    auto output = tess::platform::run_child_process("/usr/bin/ffmpeg", arguments, std::chrono::minutes(10));
    if (!output || output->exit_code != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", output ? output->standard_error.c_str() : output.error().text().c_str());
        return false;
    }
    return true;
}

// A 640x360 H.264 clip with AAC sound, like a generated scene.
bool make_clip(fs::path const& path, int seconds, int index)
{
    auto duration = std::to_string(seconds);
    return run({ "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "testsrc2=size=640x360:rate=30:duration=" + duration, "-f", "lavfi", "-i",
        "sine=frequency=" + std::to_string(300 + 40 * index) + ":duration=" + duration, "-c:v", "libx264", "-preset",
        "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path.string() });
}

}

int main(int argc, char** argv)
{
    int clip_count = argc > 1 ? std::atoi(argv[1]) : 10;
    int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    int runs = std::max(5, argc > 3 ? std::atoi(argv[3]) : 5);

    tess::testing::TestContext test;
    auto tools = test.resource_dir() / "bin" / "linux-x86_64";
    fs::create_directories(tools);
    fs::create_symlink("/usr/bin/ffmpeg", tools / "ffmpeg");
    auto clips_dir = test.data_dir() / "video-tools";
    fs::create_directories(clips_dir);

    nlohmann::json urls = nlohmann::json::array();
    std::string list;
    for (int index = 0; index < clip_count; ++index) {
        auto path = clips_dir / ("clip-" + std::to_string(index) + ".mp4");
        if (!make_clip(path, seconds, index))
            return 1;
        urls.push_back(path.string());
        list += (list.empty() ? "" : "\n") + ("file '" + path.string() + "'");
    }
    auto list_path = test.data_dir() / "bare-list.txt";
    std::ofstream(list_path) << list;

    std::vector<double> command_times;
    std::vector<double> bare_times;
    auto time_command = [&] {
        auto start = bench::Clock::now();
        auto answer = test.invoke("merge_videos", { { "request", { { "urls", urls } } } });
        command_times.push_back(bench::milliseconds_since(start));
        if (!answer) {
            std::fprintf(stderr, "merge_videos failed: %s\n", answer.error().c_str());
            return false;
        }
        fs::remove((*answer)["path"].get<std::string>());
        return true;
    };
    auto time_bare = [&](int round) {
        auto output = test.data_dir() / ("bare-" + std::to_string(round) + ".mp4");
        auto start = bench::Clock::now();
        bool done = run({ "-hide_banner", "-loglevel", "error", "-f", "concat", "-safe", "0", "-i", list_path.string(),
            "-c", "copy", output.string() });
        bare_times.push_back(bench::milliseconds_since(start));
        fs::remove(output);
        return done;
    };
    for (int round = 0; round < runs; ++round) {
        bool done = round % 2 == 0 ? time_command() && time_bare(round) : time_bare(round) && time_command();
        if (!done)
            return 1;
    }

    std::printf("merge_videos, %d clips of %d s (%d alternating rounds)\n", clip_count, seconds, runs);
    std::printf("  merge_videos            %s\n", bench::text(bench::spread(command_times), "ms").c_str());
    std::printf("  bare ffmpeg concat copy %s\n", bench::text(bench::spread(bare_times), "ms").c_str());
    bench::print_goal("command / bare", bench::ratios(command_times, bare_times), 1.1);
    return 0;
}
