// Two figures of the trends subsystem, printed with their goals:
//  1. a refresh of 40 sources, each answered after 150 ms by a loopback
//     server: 8 at once means 5 rounds, so the bound is 0.75 s (goal: at
//     most 1.15 times the bound);
//  2. feed parsing throughput on 200 generated RSS and Atom documents,
//     against Debian's python3-feedparser on the same files in the same run
//     (goal: at least 5 times faster).
//   trends_bench [ROUNDS]

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <random>
#include <thread>

#include "shell/dispatcher.hpp"
#include "support/test_context.hpp"
#include "shell/body_text.hpp"
#include "trends/feed_parser.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double refresh_seconds()
{
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.Get(R"(/r/(\d+))", [](httplib::Request const& request, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        response.set_content(R"({"items": [{"title": "item )" + request.matches[1].str() + R"(", "url": "http://x.test/"}]})",
            "application/json");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });

    std::string config = R"({"categories": [{"id": "general", "name": "综合"}], "sources": [)";
    for (int n = 0; n < 40; ++n)
        config += (n ? "," : "") + std::string(R"({"id": "s)") + std::to_string(n)
            + R"(", "name": "S", "category": "general", "route": "/r/)" + std::to_string(n) + R"("})";
    config += "]}";
    tess::testing::TestContext test("RSSHUB_BASE_URL=http://127.0.0.1:" + std::to_string(port));
    tess::CommandContext context = test.context();
    context.trend_config_text = config;
    tess::Dispatcher dispatcher(tess::all_commands(), context, [](std::function<void()> job) { job(); });

    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        std::promise<tess::CommandAnswer> answered;
        auto start = Clock::now();
        dispatcher.invoke(tess::CommandArgs("get_trends", nlohmann::json::object()),
            [&](tess::CommandAnswer answer) { answered.set_value(std::move(answer)); });
        auto answer = answered.get_future().get();
        best = std::min(best, seconds_since(start));
        if (!answer || (*answer)["cards"].size() != 40)
            std::cerr << "refresh did not answer 40 cards\n";
    }
    server.stop();
    thread.join();
    return best;
}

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
    auto items = 20 + random() % 40;
    for (unsigned n = 0; n < items; ++n) {
        auto link = "https://feed" + std::to_string(index) + ".example.test/p/" + std::to_string(n);
        feed += "<item>\n";
        feed += n % 2 ? "<title><![CDATA[" + paragraph(random).substr(0, 60) + "]]></title>\n"
                      : "<title>" + paragraph(random).substr(0, 60) + " &amp; more</title>\n";
        feed += "<link>" + link + "</link>\n<guid isPermaLink=\"true\">" + link + "</guid>\n";
        feed += "<dc:creator><![CDATA[Author " + std::to_string(n) + "]]></dc:creator>\n";
        feed += "<pubDate>Tue, 03 Jan 2006 0" + std::to_string(n % 10) + ":04:05 GMT</pubDate>\n";
        feed += "<category><![CDATA[tech]]></category>\n";
        feed += "<description><![CDATA[<p>" + paragraph(random) + "</p><img src=\"" + link + ".jpg\"/>]]></description>\n";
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
        feed += "<id>" + link + "</id>\n<published>2024-03-01T08:30:00.5+08:00</published>\n<updated>2024-03-02T09:00:00Z</updated>\n";
        feed += "<author><name>Author</name></author>\n";
        feed += "<summary type=\"html\">&lt;p&gt;" + paragraph(random) + "&lt;/p&gt;</summary>\n";
        feed += "<content type=\"html\">&lt;div&gt;" + paragraph(random) + "&lt;/div&gt;</content>\n</entry>\n";
    }
    return feed + "</feed>\n";
}

std::string read_all(std::FILE* pipe)
{
    std::string output;
    char buffer[4096];
    while (auto read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    return output;
}

}

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;

    auto refresh = refresh_seconds();
    std::printf("refresh of 40 sources at 150 ms, 8 at once: %.3f s; bound 0.750 s; ratio %.2f (goal <= 1.15)\n",
        refresh, refresh / 0.75);

    tess::testing::TempDir corpus;
    std::mt19937 random(7);
    std::vector<std::string> documents;
    for (int index = 0; index < 200; ++index) {
        documents.push_back(index % 2 ? atom_document(random, index) : rss_document(random, index));
        std::ofstream(corpus.path() / ("feed-" + std::to_string(1000 + index) + ".xml"), std::ios::binary) << documents.back();
    }
    std::size_t bytes = 0;
    for (auto const& document : documents)
        bytes += document.size();

    std::size_t ours_entries = 0;
    auto start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        for (auto const& document : documents) {
            auto body = tess::decode_body(document, "application/rss+xml; charset=utf-8");
            ours_entries += tess::parse_xml_feed(body, std::numeric_limits<std::size_t>::max()).size();
        }
    }
    double ours = seconds_since(start);

    auto script = corpus.path() / "feedparser_bench.py";
    std::ofstream(script) << R"(import feedparser, glob, os, sys, time
files = [open(p, 'rb').read() for p in sorted(glob.glob(os.path.join(sys.argv[1], 'feed-*.xml')))]
rounds = int(sys.argv[2])
entries = 0
start = time.perf_counter()
for _ in range(rounds):
    for body in files:
        entries += len(feedparser.parse(body).entries)
print(time.perf_counter() - start, entries)
)";
    auto command = "/usr/bin/python3 " + script.string() + " " + corpus.path().string() + " " + std::to_string(rounds);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    double theirs = 0;
    std::size_t their_entries = 0;
    if (!pipe || std::sscanf(read_all(pipe.get()).c_str(), "%lf %zu", &theirs, &their_entries) != 2) {
        std::printf("python3-feedparser did not run (is it installed?)\n");
        return 1;
    }
    std::printf("parsing 200 feeds (%.1f MiB) x %d: ours %.3f s (%zu entries), feedparser %.3f s (%zu entries); "
                "ratio %.1f x faster (goal >= 5)\n",
        static_cast<double>(bytes) / (1024 * 1024), rounds, ours, ours_entries, theirs, their_entries, theirs / ours);
    return 0;
}
