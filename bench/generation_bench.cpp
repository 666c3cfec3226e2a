// Memory and time of storing generated media: a large video copied into
// "video-tools" and a large base64 image stored under "generated-images",
// both answered by a gateway on loopback.
//
//   generation_bench [video_mib=512] [image_mib=60]
//
// Peak resident memory is read before and after each command; a download
// streamed to its file keeps the growth near zero whatever the video's size.

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sys/resource.h>

#include "generation/fake_gateway.hpp"
#include "generation/gateway_fixture.hpp"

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

}

int main(int argc, char** argv)
{
    std::size_t const video_mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    std::size_t const image_mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 60;
    std::string const base = "/v1/tessellarium";

    tess::testing::FakeGateway gateway;
    gateway.answer("POST", base + "/videos", 200,
        nlohmann::json { { "url", gateway.origin() + "/clips/large.mp4" } }.dump());
    std::string const chunk(1 << 20, 'v');
    gateway.on("GET", "/clips/large.mp4", [&](httplib::Request const&, httplib::Response& response) {
        response.set_content_provider(video_mib * chunk.size(), "video/mp4",
            [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                sink.write(chunk.data(), std::min(length, chunk.size() - offset % chunk.size()));
                return true;
            });
    });
    tess::testing::GatewayFixture fixture(gateway.settings_text());
    nlohmann::json const video_request = { { "request", { { "accessKey", "k" }, { "deviceId", "d" }, { "prompt", "p" } } } };

    auto before = peak_rss_mib();
    auto start = Clock::now();
    auto video = fixture.invoke("generate_video_asset", video_request);
    auto video_seconds = seconds_since(start);
    if (!video || !video->contains("path")) {
        std::cerr << "video failed: " << (video ? video->dump() : video.error()) << "\n";
        return 1;
    }
    std::cout << "video " << video_mib << " MiB: " << video_seconds << " s, peak RSS " << before << " -> "
              << peak_rss_mib() << " MiB\n";

    std::string image(image_mib << 20, '\0');
    for (std::size_t index = 0; index < image.size(); ++index)
        image[index] = static_cast<char>(index * 131);
    std::string encoded;
    {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t index = 0; index + 3 <= image.size(); index += 3) {
            auto const* bytes = reinterpret_cast<unsigned char const*>(image.data() + index);
            std::uint32_t triple = (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
            for (int shift = 18; shift >= 0; shift -= 6)
                encoded += alphabet[(triple >> shift) & 63];
        }
    }
    gateway.answer("POST", base + "/images/generations", 200,
        nlohmann::json { { "data", { { { "b64_json", encoded } } } } }.dump());
    encoded.clear();
    encoded.shrink_to_fit();
    image.clear();
    image.shrink_to_fit();

    before = peak_rss_mib();
    start = Clock::now();
    auto stored = fixture.invoke("generate_image_asset",
        { { "request", { { "accessKey", "k" }, { "deviceId", "d" }, { "prompt", "p" } } } });
    auto image_seconds = seconds_since(start);
    if (!stored) {
        std::cerr << "image failed: " << stored.error().substr(0, 200) << "\n";
        return 1;
    }
    std::cout << "base64 image " << image_mib << " MiB: " << image_seconds << " s, peak RSS " << before << " -> "
              << peak_rss_mib() << " MiB\n";
    return 0;
}
