// Serves the embedded page on loopback and runs the page's bridge calls
// through the real dispatcher, so a browser can drive the real page against
// the real native core:
//   page-harness [--port N] [--data-dir DIR] [--resource-dir DIR] [--settings FILE] [--trend-config FILE] [--video-poll-ms N]
// with the options of tess-invoke (a loopback gateway through --settings,
// loopback feeds through --trend-config). A restart passes the port of the
// run before, so the page keeps its origin and with it its local storage.
// Starts as the program does on its data folder, ending the tasks an earlier
// run left running; prints "port N" once listening; stops when its standard
// input closes.

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "app/all_commands.hpp"
#include "base/text.hpp"
#include "library/generation_tasks.hpp"
#include "platform/clock.hpp"
#include "platform/opener.hpp"
#include "platform/path_resolver.hpp"
#include "shell/dispatcher.hpp"
#include "shell/embedded_files.hpp"
#include "shell/invoke_message.hpp"
#include "shell/task_pool.hpp"
#include "tools/tool_options.hpp"

namespace {

// The same answer form as the shell's bridge: {ok, value} or {ok, error}.
std::string bridge_answer(tess::CommandAnswer const& answer)
{
    if (!answer)
        return tess::dump_json({ { "ok", false }, { "error", answer.error() } });
    return tess::dump_json({ { "ok", true }, { "value", *answer } });
}

// The window's app scheme hands the page's files over as they are. The HTTP
// library would compress each text file on every request (brotli took over
// 600 ms for the largest script), so they go out through a provider of
// known length, which it sends uncompressed.
void serve_page(httplib::Request const& request, httplib::Response& response)
{
    auto file = tess::serve_app_file(tess::embedded_page_files(), request.method, request.path);
    response.status = file.status;
    if (file.body.empty())
        return;
    std::string type;
    for (auto const& [name, value] : file.headers) {
        if (name == "Content-Type")
            type = value;
        else
            response.set_header(name, value);
    }
    auto body = std::make_shared<std::string>(std::move(file.body));
    response.set_content_provider(body->size(), type, [body](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(body->data() + offset, length);
    });
}

// The window's bridge answers in memory: neither is the harness's answer
// compressed, or the page's timings would hold the compression (brotli took
// over 250 ms for a list of 500 rows). The HTTP library compresses only the
// exact type "application/json".
constexpr char const* bridge_answer_type = "application/json; charset=utf-8";

}

int main(int argc, char** argv)
{
    int index = 1;
    int wanted_port = 0;
    if (argc > 2 && std::string_view(argv[1]) == "--port") {
        wanted_port = std::atoi(argv[2]);
        index = 3;
    }
    auto options = tess::read_tool_options(argc, argv, index, TESS_RESOURCE_DIR);
    if (!options || index != argc || options->data_dir.empty()) {
        std::cerr << (options ? "" : options.error() + "\n") << "usage: page-harness [--port N] " << tess::tool_options_usage
                  << " (--data-dir is required)\n";
        return 2;
    }
    tess::platform::FixedPathResolver paths(options->data_dir, options->resource_dir);
    tess::platform::RecordingOpener opener;
    tess::platform::SystemClock clock;
    tess::TaskPool tasks;
    tess::CommandContext context { paths, opener, clock, tasks, options->settings_text };
    context.trend_config_text = options->trend_config_text;
    context.video_poll = options->video_poll;
    if (auto ended = tess::end_interrupted_tasks(context); !ended) {
        std::cerr << "cannot end the tasks of the last run: " << ended.error().text() << "\n";
        return 1;
    }
    // One "main thread": the server's request threads take turns, as the
    // window's single loop would.
    std::mutex main_thread;
    tess::Dispatcher dispatcher(tess::all_commands(), context, [&](std::function<void()> job) {
        std::lock_guard lock(main_thread);
        job();
    });

    httplib::Server server;
    // Each open connection holds a worker while it is kept alive: Chromium
    // keeps six, a test's own client keeps more, and a held answer keeps
    // one busy. With the library's eight, a page's requests waited seconds
    // for a connection another client no longer used.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // An answer goes out as its headers and then its body: with Nagle's
    // algorithm the body waited for the client's delayed acknowledgement,
    // about 40 ms a call, which the window's in-process bridge never pays.
    server.set_tcp_nodelay(true);
    server.Post("/__bridge/invoke", [&](httplib::Request const& request, httplib::Response& response) {
        auto call = tess::read_invoke_message(request.body);
        if (!call) {
            response.set_content(bridge_answer(std::unexpected(std::move(call.error()))), bridge_answer_type);
            return;
        }
        std::promise<tess::CommandAnswer> answered;
        {
            std::lock_guard lock(main_thread);
            dispatcher.invoke(std::move(*call), [&](tess::CommandAnswer answer) { answered.set_value(std::move(answer)); });
        }
        response.set_content(bridge_answer(answered.get_future().get()), bridge_answer_type);
    });
    // Every other request, whatever its method, is answered as the window's
    // app scheme answers it.
    server.Get(".*", serve_page);
    server.Post(".*", serve_page);
    server.Put(".*", serve_page);
    server.Patch(".*", serve_page);
    server.Delete(".*", serve_page);
    server.Options(".*", serve_page);

    int port = wanted_port > 0 ? (server.bind_to_port("127.0.0.1", wanted_port) ? wanted_port : -1)
                               : server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::cerr << "cannot listen on loopback\n";
        return 1;
    }
    std::thread listener([&] { server.listen_after_bind(); });
    std::cout << "port " << port << std::endl;
    for (std::string line; std::getline(std::cin, line);) { }
    server.stop();
    listener.join();
    return 0;
}
