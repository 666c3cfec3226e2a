// Two figures of the trends subsystem, printed with their goals, each over
// ROUNDS rounds (min / median / max):
//  1. a refresh of the shipped sources (src/trend_sources.json, each
//     address moved to a loopback server) answered after unequal delays:
//     every eighth enabled source is slow. A window of 8 requests that
//     starts the next source as soon as one ends has a bound, worked out
//     below from the delays, far below that of batches of 8 that wait for
//     their slowest (both printed). Goal: at most 1.15 times the window's
//     bound;
//  2. feed parsing of 200 generated RSS and Atom documents against Debian's
//     python3-feedparser on the same files, alternating (python's own clock
//     around its parse loop, so its start-up is not counted). Goal: at
//     least 5 times faster.
//   trends_bench [ROUNDS=5]

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <random>
#include <thread>

#include "app/all_commands.hpp"
#include "base/body_text.hpp"
#include "rounds.hpp"
#include "shell/dispatcher.hpp"
#include "support/test_context.hpp"
#include "trends/feed_parser.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Used both as the number of places in the model and as the spacing of slow sources, so each batch
// of eight begins with a slow one.
constexpr int window = 8;

// The server sleeps for this long and bounds_seconds() adds up the same values, so both must keep
// using this function. Slow sources take 400 ms, the others 40 to 160: source 1 gives 37 % 11 = 4,
// so 88 ms.
int delay_ms(int source)
{
    return source % window == 0 ? 400 : 40 + (source * 37 % 11) * 12;
}

// When the last source ends if each starts, in order, as soon as one of
// `window` places is free; and if they go in batches that wait for their
// slowest.
std::pair<double, double> bounds_seconds(int source_count)
{
    // The time in milliseconds at which each place is next free; all are free at 0.
    std::vector<int> free_at(window, 0);
    int sliding = 0;
    int batches = 0;
    for (int source = 0; source < source_count; ++source) {
        // The next source goes to the place that frees first. Sources 0 to 7 all start at 0,
        // source 3 ends first at 52 ms, and so source 8 ends at 452 ms.
        auto place = std::ranges::min_element(free_at);
        *place += delay_ms(source);
        // Tracks the latest end of any source, because the last one started need not be the last
        // to finish.
        sliding = std::max(sliding, *place);
        if (source % window == 0) {
            int slowest = 0;
            // The upper limit is cut to the source count for a last batch that is not full. With
            // nine sources the batches take 400 + 400 = 800 ms, against 452 for the window.
            for (int member = source; member < std::min(source + window, source_count); ++member)
                slowest = std::max(slowest, delay_ms(member));
            batches += slowest;
        }
    }
    return { sliding / 1000.0, batches / 1000.0 };
}

// httplib listens with a backlog of 5, which the eight connections a refresh
// opens at once, and their successors, overflow: the client's retries would
// then decide the figure. A feed server's backlog is far larger.
int bind_with_backlog(httplib::Server& server, int backlog)
{
    int listening = -1;
    // Setting this callback is how the socket's descriptor is obtained: httplib calls it with the
    // socket while binding.
    server.set_socket_options([&](socket_t socket) {
        // A custom callback replaces httplib's own, so the default options have to be applied
        // here.
        httplib::default_socket_options(socket);
        listening = socket;
    });
    int port = server.bind_to_any_port("127.0.0.1");
    // The callback above refers to the local `listening`, so it is replaced before this function
    // returns.
    server.set_socket_options(httplib::default_socket_options);
    // Calling listen() again on a socket that already listens changes its backlog on Linux.
    if (port <= 0 || ::listen(listening, backlog) != 0)
        return -1;
    return port;
}

// The shipped sources, each enabled one's address moved to "/s/<n>" of
// `origin`, n counting the enabled sources in order.
nlohmann::json loopback_sources(std::string const& origin, int& enabled)
{
    std::ifstream file(TESS_TREND_SOURCES_PATH);
    auto config = nlohmann::json::parse(file);
    enabled = 0;
    for (auto& source : config["sources"]) {
        // A source without an "enabled" field counts as enabled. Disabled ones keep their address
        // and take no number.
        if (!source.value("enabled", true))
            continue;
        source.erase("route");
        // Numbers run from 0, so after the loop `enabled` is the count of enabled sources and the
        // numbers match those bounds_seconds() goes through.
        source["url"] = origin + "/s/" + std::to_string(enabled++);
    }
    return config;
}

// Also sets `source_count`, which the caller needs to work out the bounds.
std::vector<double> refresh_seconds(int rounds, int& source_count)
{
    httplib::Server server;
    // Each handler sleeps on a worker thread, so the pool is much larger than the window of 8;
    // otherwise the server would be what limits the refresh.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.Get(R"(/s/(\d+))", [](httplib::Request const& request, httplib::Response& response) {
        auto source = std::stoi(request.matches[1].str());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(source)));
        response.set_content(R"({"items": [{"title": "item )" + request.matches[1].str() + R"(", "url": "http://x.test/"}]})",
            "application/json");
    });
    int port = bind_with_backlog(server, 128);
    if (port < 0) {
        std::cerr << "no loopback port\n";
        std::exit(1);
    }
    // listen_after_bind() blocks until the server is stopped, so it gets a thread of its own.
    std::thread thread([&] { server.listen_after_bind(); });

    auto const config = loopback_sources("http://127.0.0.1:" + std::to_string(port), source_count);
    tess::testing::TestContext test("");
    tess::CommandContext context = test.context();
    auto const config_text = config.dump();
    context.trend_config_text = config_text;
    // Jobs given to this runner are executed at once on the thread that hands them over, with no
    // queue in between.
    tess::Dispatcher dispatcher(tess::all_commands(), context, [](std::function<void()> job) { job(); });

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        // The answer comes through a callback and the promise lets this thread wait for it. A
        // promise takes one value only, so each round makes a new one.
        std::promise<tess::CommandAnswer> answered;
        auto start = Clock::now();
        dispatcher.invoke(tess::CommandArgs("get_trends", nlohmann::json::object()),
            [&](tess::CommandAnswer answer) { answered.set_value(std::move(answer)); });
        auto answer = answered.get_future().get();
        // Taken before the answer is checked, so the check is not part of the time.
        times.push_back(seconds_since(start));
        // A complete refresh has one card for each enabled source. A wrong count is reported, but
        // the round's time stays in the list.
        if (!answer || (*answer)["cards"].size() != static_cast<std::size_t>(source_count))
            std::cerr << "refresh did not answer " << source_count << " cards\n";
    }
    // Stopping makes listen_after_bind() return. The join has to follow, since destroying a thread
    // that is still joinable ends the program.
    server.stop();
    thread.join();
    return times;
}

// Gives 40 to 239 words in mixed Chinese and English, with a full stop after every 17th. All
// choices come from the caller's generator, so a fixed seed gives the same text on each run.
std::string paragraph(std::mt19937& random)
{
    static char const* const words[] = { "热点", "发布", "open", "source", "模型", "release", "the", "community",
        "数据", "安全", "performance", "新闻", "developers", "update", "市场", "研究" };
    std::string text;
    auto count = 40 + random() % 200;
    for (unsigned n = 0; n < count; ++n) {
        text += words[random() % std::size(words)];
        text += n % 17 == 16 ? ". " : " ";
    }
    return text;
}

std::string rss_document(std::mt19937& random, int index)
{
    std::string feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:content="http://purl.org/rss/1.0/modules/content/" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:media="http://search.yahoo.com/mrss/">
<channel>
<title>Feed )" + std::to_string(index) + R"(</title>
<link>https://feed)" + std::to_string(index) + R"(.example.test/</link>
<description>A channel of things</description>
<language>zh-CN</language>
<lastBuildDate>Mon, 02 Jan 2006 15:04:05 +0800</lastBuildDate>
)";
    // 20 to 59 items for each feed.
    auto items = 20 + random() % 40;
    for (unsigned n = 0; n < items; ++n) {
        auto link = "https://feed" + std::to_string(index) + ".example.test/p/" + std::to_string(n);
        feed += "<item>\n";
        // Odd items have a CDATA title and even ones plain text with an escaped ampersand, so both
        // ways of writing a title are parsed.
        feed += n % 2 ? "<title><![CDATA[" + paragraph(random).substr(0, 60) + "]]></title>\n"
                      : "<title>" + paragraph(random).substr(0, 60) + " &amp; more</title>\n";
        feed += "<link>" + link + "</link>\n<guid isPermaLink=\"true\">" + link + "</guid>\n";
        feed += "<dc:creator><![CDATA[Author " + std::to_string(n) + "]]></dc:creator>\n";
        feed += "<pubDate>Tue, 03 Jan 2006 0" + std::to_string(n % 10) + ":04:05 GMT</pubDate>\n";
        feed += "<category><![CDATA[tech]]></category>\n";
        // Inside CDATA the markup stands unescaped, unlike in atom_document(), where the parser
        // has to resolve entities.
        feed += "<description><![CDATA[<p>" + paragraph(random) + "</p><img src=\"" + link + ".jpg\"/>]]></description>\n";
        // Items 0, 3, 6 and so on also carry a full body, so a feed mixes items with and without
        // one.
        if (n % 3 == 0)
            feed += "<content:encoded><![CDATA[<div><p>" + paragraph(random) + "</p><p>" + paragraph(random)
                + "</p></div>]]></content:encoded>\n";
        feed += "<media:thumbnail url=\"" + link + "/thumb.jpg\" width=\"120\" height=\"80\"/>\n";
        feed += "</item>\n";
    }
    return feed + "</channel>\n</rss>\n";
}

std::string atom_document(std::mt19937& random, int index)
{
    std::string feed = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
<title>Atom )" + std::to_string(index) + R"(</title>
<link href="https://atom)" + std::to_string(index) + R"(.example.test/" rel="alternate"/>
<updated>2024-03-01T08:30:00Z</updated>
<id>tag:atom.example.test,2024:feed</id>
)";
    auto entries = 20 + random() % 40;
    for (unsigned n = 0; n < entries; ++n) {
        auto link = "https://atom" + std::to_string(index) + ".example.test/e/" + std::to_string(n);
        feed += "<entry>\n<title type=\"html\">" + paragraph(random).substr(0, 50) + "</title>\n";
        feed += "<link href=\"" + link + "\" rel=\"alternate\" type=\"text/html\"/>\n";
        // The two dates differ in form on purpose of coverage: one has a fraction and an offset,
        // the other ends in Z.
        feed += "<id>" + link + "</id>\n<published>2024-03-01T08:30:00.5+08:00</published>\n<updated>2024-03-02T09:00:00Z</updated>\n";
        feed += "<author><name>Author</name></author>\n";
        // The HTML is escaped, as type="html" requires, so the parser must turn the entities back
        // into markup.
        feed += "<summary type=\"html\">&lt;p&gt;" + paragraph(random) + "&lt;/p&gt;</summary>\n";
        feed += "<content type=\"html\">&lt;div&gt;" + paragraph(random) + "&lt;/div&gt;</content>\n</entry>\n";
    }
    return feed + "</feed>\n";
}

std::string read_all(std::FILE* pipe)
{
    std::string output;
    char buffer[4096];
    // A read of 0 bytes, at the end of the output or on an error, ends the loop.
    while (auto read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    return output;
}

}

int main(int argc, char** argv)
{
    int rounds = std::max(5, argc > 1 ? std::atoi(argv[1]) : 5);

    int source_count = 0;
    auto refresh = refresh_seconds(rounds, source_count);
    // Must come after refresh_seconds(), which sets the source count; before it the count is 0 and
    // so is the bound.
    auto [sliding, batches] = bounds_seconds(source_count);
    std::printf("refresh of the %d enabled shipped sources, every %dth slow (%d rounds): %s\n", source_count, window, rounds,
        bench::text(bench::spread(refresh), "s").c_str());
    std::printf("  bound of a sliding window of %d: %.3f s; of batches of %d: %.3f s\n", window, sliding, window, batches);
    std::vector<double> over_bound;
    // With a bound of 2 s, a refresh of 2.3 s gives 1.15 and just meets the goal.
    for (auto time : refresh)
        over_bound.push_back(time / sliding);
    bench::print_goal("refresh / window bound", bench::spread(over_bound), 1.15);

    tess::testing::TempDir corpus;
    // A fixed seed keeps the corpus the same from run to run, so their figures can be compared.
    std::mt19937 random(7);
    std::vector<std::string> documents;
    for (int index = 0; index < 200; ++index) {
        // Even numbers are RSS and odd ones Atom, 100 of each.
        documents.push_back(index % 2 ? atom_document(random, index) : rss_document(random, index));
        // Starting at 1000 gives all names four digits, so the script's sorted list, feed-1000 to
        // feed-1199, follows the order of `documents`.
        std::ofstream(corpus.path() / ("feed-" + std::to_string(1000 + index) + ".xml"), std::ios::binary) << documents.back();
    }
    std::size_t bytes = 0;
    for (auto const& document : documents)
        bytes += document.size();

    auto script = corpus.path() / "feedparser_bench.py";
    // The files are read before the clock starts, as our documents are already in memory. The one
    // line printed, seconds and then entries, is what the sscanf below expects.
    std::ofstream(script) << R"(import feedparser, glob, os, sys, time
files = [open(p, 'rb').read() for p in sorted(glob.glob(os.path.join(sys.argv[1], 'feed-*.xml')))]
entries = 0
start = time.perf_counter()
for body in files:
    entries += len(feedparser.parse(body).entries)
print(time.perf_counter() - start, entries)
)";
    auto command = "/usr/bin/python3 " + script.string() + " " + corpus.path().string();
    std::vector<double> ours, theirs, speedups;
    std::size_t ours_entries = 0, their_entries = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        // Reset in each round, so the count printed is that of one pass, like the script's.
        ours_entries = 0;
        for (auto const& document : documents) {
            // Decoding is timed together with parsing because feedparser is also given raw bytes.
            auto body = tess::decode_body(document, "application/rss+xml; charset=utf-8");
            // The largest possible limit, so that no feed's entries are cut off and the two counts
            // can be compared.
            ours_entries += tess::parse_xml_feed(body, std::numeric_limits<std::size_t>::max()).size();
        }
        ours.push_back(seconds_since(start));
        // pclose runs as the deleter at the end of each round, and waits for the python process
        // before the next round is timed.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        double their_time = 0;
        // Both numbers must be read. If the module cannot be imported, nothing reaches standard
        // output and the bench stops here.
        if (!pipe || std::sscanf(read_all(pipe.get()).c_str(), "%lf %zu", &their_time, &their_entries) != 2) {
            std::printf("python3-feedparser did not run (is it installed?)\n");
            return 1;
        }
        theirs.push_back(their_time);
        // Pairs the two times of the same round: 1.0 s against 0.2 s is a speedup of 5.
        speedups.push_back(their_time / ours.back());
    }
    std::printf("parsing 200 feeds (%.1f MiB), %d alternating rounds: ours %s (%zu entries), feedparser %s (%zu entries)\n",
        static_cast<double>(bytes) / (1024 * 1024), rounds, bench::text(bench::spread(ours), "s").c_str(), ours_entries,
        bench::text(bench::spread(theirs), "s").c_str(), their_entries);
    auto speedup = bench::spread(speedups);
    // This goal is a minimum, while print_goal() tests for a maximum, so the verdict is written
    // out here, again on the median.
    std::printf("  feedparser / ours: %s; goal >= 5: %s\n", bench::text(speedup, "x").c_str(),
        speedup.median >= 5 ? "met" : "NOT met");
    return 0;
}
