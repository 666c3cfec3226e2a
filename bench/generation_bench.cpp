// Memory and time of storing generated media: a large base64 image stored
// under "generated-images" and a large video copied into "video-tools".
//
//   generation_bench [video_mib=512] [image_mib=60] [rounds=5]
//
// The gateway runs in a process of its own and answers without compression;
// each command runs in a process of its own too (tess-invoke), so the peak
// resident memory read is the command's alone. Goal: the image command's
// peak at most twice the image's size. Hostile answers are bounds_bench's.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "child_run.hpp"
#include "rounds.hpp"
#include "shell/command_context.hpp"
#include "support/test_context.hpp"

namespace {

// Handles whole groups of three bytes and writes no padding, so it expects a length that is a
// multiple of three. The default 60 MiB is one.
std::string base64_of(std::string const& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    // Sized up front so that appending does not reallocate and copy a large string: 62,914,560
    // bytes become 83,886,080 characters.
    encoded.reserve(bytes.size() / 3 * 4 + 4);
    for (std::size_t index = 0; index + 3 <= bytes.size(); index += 3) {
        // Read as unsigned, since a plain char of 128 or more could be negative and its sign bits
        // would overwrite the rest of the triple.
        auto const* three = reinterpret_cast<unsigned char const*>(bytes.data() + index);
        std::uint32_t triple = (three[0] << 16) | (three[1] << 8) | three[2];
        // Takes the top six bits first. The image's first bytes 0, 131 and 6 make the triple
        // 33542, whose groups 0, 8, 12 and 6 give "AIMG".
        for (int shift = 18; shift >= 0; shift -= 6)
            encoded += alphabet[(triple >> shift) & 63];
    }
    return encoded;
}

// The gateway's process: builds its answers, tells its port through `port_pipe`
// and serves until it is killed. "application/json; charset=utf-8" is not a
// type the server compresses.
[[noreturn]] void serve(int port_pipe, std::size_t image_mib, std::size_t video_mib)
{
    std::string image(image_mib << 20, '\0');
    // The second term moves the pattern on by one every 4093 bytes, so the content is not one
    // 256-byte cycle repeated to the end.
    for (std::size_t index = 0; index < image.size(); ++index)
        image[index] = static_cast<char>(index * 131 + index / 4093);
    // Built once, before the port is sent, so neither the encoding nor the JSON dump falls within
    // a command's timing.
    auto const image_answer = nlohmann::json { { "data", { { { "b64_json", base64_of(image) } } } } }.dump();
    image = {};
    // One block is sent again and again as the video's content, so the gateway never holds a whole
    // video.
    std::string const chunk(1 << 20, 'v');

    httplib::Server server;
    int port = server.bind_to_any_port("127.0.0.1");
    auto const origin = "http://127.0.0.1:" + std::to_string(port);
    // The handlers capture this function's locals by reference, which holds because
    // listen_after_bind() blocks in this same frame while they run.
    server.Post("/v1/tessellarium/images/generations", [&](httplib::Request const&, httplib::Response& response) {
        response.set_content(image_answer, "application/json; charset=utf-8");
    });
    // Answers with an address on this same server, so the clip itself is fetched by a further
    // request.
    server.Post("/v1/tessellarium/videos", [&](httplib::Request const&, httplib::Response& response) {
        response.set_content(nlohmann::json { { "url", origin + "/clips/large.mp4" } }.dump(),
            "application/json; charset=utf-8");
    });
    server.Get("/clips/large.mp4", [&](httplib::Request const&, httplib::Response& response) {
        response.set_content_provider(video_mib * chunk.size(), "video/mp4",
            [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // The provider is called with a growing offset, and each call sends at most up to
                // the next 1 MiB boundary. At offset 1,572,864 that leaves 524,288 bytes.
                sink.write(chunk.data(), std::min(length, chunk.size() - offset % chunk.size()));
                return true;
            });
    });
    (void)::write(port_pipe, &port, sizeof port);
    server.listen_after_bind();
    // Ends the forked process without running the exit handlers and static destructors it
    // inherited from the bench.
    std::_Exit(0);
}

}

int main(int argc, char** argv)
{
    std::size_t const video_mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    std::size_t const image_mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 60;
    // Fewer than five rounds are raised to five: an argument of 3 still runs 5.
    int const rounds = std::max(5, argc > 3 ? std::atoi(argv[3]) : 5);

    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return 1;
    // Forked before anything else is set up, so the gateway's large buffers stay out of this
    // process, from which run_child() later forks each command.
    pid_t gateway = ::fork();
    if (gateway == 0)
        serve(pipe_ends[1], image_mib, video_mib);
    int port = 0;
    // Blocks until the gateway writes its port, which it does after building its answers and
    // registering its handlers, so this read is also the signal that it is ready.
    if (::read(pipe_ends[0], &port, sizeof port) != sizeof port)
        return 1;

    tess::testing::TempDir root;
    auto const data_dir = root.path() / "data";
    auto const settings = root.path() / "settings.env";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a command reads it.
    std::ofstream(settings) << tess::compiled_settings_text() << "\nRELAYDOCK_API_BASE=http://127.0.0.1:" << port
                            << "/v1/tessellarium\n";
    auto const request = nlohmann::json { { "request", { { "accessKey", "k" }, { "deviceId", "d" }, { "prompt", "p" } } } }.dump();
    auto run_command = [&](std::string const& name) {
        auto run = bench::run_child({ TESS_INVOKE_PATH, "--data-dir", data_dir.string(), "--settings", settings.string(),
            name, request });
        if (run.exit_code != 0)
            std::fprintf(stderr, "%s failed (exit %d)\n", name.c_str(), run.exit_code);
        // Stored files go between rounds, outside the timings.
        std::filesystem::remove_all(data_dir / "uploads");
        // Removing a directory that does not exist is no error, so both can be cleared after
        // either command.
        std::filesystem::remove_all(data_dir / "video-tools");
        return run;
    };

    std::vector<double> image_peaks, image_times, video_peaks, video_times;
    for (int round = 0; round < rounds; ++round) {
        auto image = run_command("generate_image_asset");
        // The peak is in KiB and is printed in MiB: 122,880 becomes 120.
        image_peaks.push_back(static_cast<double>(image.peak_kib) / 1024);
        image_times.push_back(image.milliseconds);
        auto video = run_command("generate_video_asset");
        video_peaks.push_back(static_cast<double>(video.peak_kib) / 1024);
        video_times.push_back(video.milliseconds);
    }
    ::kill(gateway, SIGKILL);
    ::waitpid(gateway, nullptr, 0);

    auto image_peak = bench::spread(image_peaks);
    std::printf("base64 image of %zu MiB (%d rounds, each command in a process of its own)\n", image_mib, rounds);
    std::printf("  time       %s\n", bench::text(bench::spread(image_times), "ms").c_str());
    std::printf("  peak RSS   %s\n", bench::text(image_peak, "MiB").c_str());
    std::vector<double> image_ratios;
    // A peak of 120 MiB for a 60 MiB image gives 2.0, which just meets the goal; print_goal()
    // judges the median of these ratios.
    for (auto peak : image_peaks)
        image_ratios.push_back(peak / static_cast<double>(image_mib));
    bench::print_goal("peak / image size", bench::spread(image_ratios), 2.0);
    std::printf("video of %zu MiB copied into the cache\n", video_mib);
    std::printf("  time       %s\n", bench::text(bench::spread(video_times), "ms").c_str());
    std::printf("  peak RSS   %s (streamed: no goal, it must not grow with the video)\n",
        bench::text(bench::spread(video_peaks), "MiB").c_str());
    return 0;
}
