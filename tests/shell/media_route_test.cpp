#include <gtest/gtest.h>

#include <httplib.h>

#include <fcntl.h>
#include <fstream>

#include "platform/media_route.hpp"
#include "support/test_context.hpp"

namespace tess {

TEST(MediaRoute, ServesOnlyBelowItsTokenAndPassesTheAssetPathAndRange)
{
    std::string seen_path;
    std::optional<std::string> seen_range;
    auto route = platform::MediaRoute::start([&](std::string_view path, std::optional<std::string_view> range) {
        seen_path = path;
        seen_range = range ? std::optional<std::string>(*range) : std::nullopt;
        return HttpResponse { 206, { { "Content-Type", "video/mp4" }, { "Content-Range", "bytes 0-1/9" } }, "ab" };
    });
    ASSERT_TRUE(route);
    auto base = (*route)->base_url();
    ASSERT_TRUE(base.starts_with("http://127.0.0.1:"));
    auto after_host = base.substr(std::string_view("http://127.0.0.1:").size());
    auto port = std::stoi(after_host);
    auto token_path = after_host.substr(after_host.find('/'));

    httplib::Client client("127.0.0.1", port);
    // The page encodes the asset path ("%2Fa%20b.mp4") once more.
    auto answer = client.Get(token_path + "%252Fa%2520b.mp4", { { "Range", "bytes=0-1" } });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 206);
    EXPECT_EQ(answer->body, "ab");
    EXPECT_EQ(answer->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(answer->get_header_value("Content-Range"), "bytes 0-1/9");
    EXPECT_EQ(seen_path, "/%2Fa%20b.mp4");
    EXPECT_EQ(seen_range, "bytes=0-1");

    seen_path.clear();
    auto wrong_token = client.Get("/0123456789abcdef0123456789abcdef/%252Fa.mp4");
    ASSERT_TRUE(wrong_token);
    EXPECT_EQ(wrong_token->status, 404);
    EXPECT_EQ(seen_path, "");
}

TEST(MediaRoute, SendsAFileBodyInBlocks)
{
    testing::TempDir root;
    auto path = root.path() / "clip.mp4";
    std::string bytes;
    for (int index = 0; bytes.size() < 300000; ++index)
        bytes += std::to_string(index) + ",";
    std::ofstream(path, std::ios::binary) << bytes;
    auto route = platform::MediaRoute::start([&](std::string_view, std::optional<std::string_view>) {
        auto file = std::make_shared<UniqueFd const>(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        HttpResponse response { 200, { { "Content-Type", "video/mp4" } }, {} };
        response.file_body = FileBody { std::move(file), bytes.size() };
        return response;
    });
    ASSERT_TRUE(route);
    auto base = (*route)->base_url();
    auto after_host = base.substr(std::string_view("http://127.0.0.1:").size());
    httplib::Client client("127.0.0.1", std::stoi(after_host));
    auto answer = client.Get(after_host.substr(after_host.find('/')) + "%252Fclip.mp4");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(answer->body, bytes);
}

}
