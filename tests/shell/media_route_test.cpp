#include <gtest/gtest.h>

#include <httplib.h>

#include <fcntl.h>
#include <fstream>

#include "platform/media_route.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

// A 300 KB file of counted text, written at `path`; its bytes.
std::string written_clip(std::filesystem::path const& path)
{
    std::string bytes;
    for (int index = 0; bytes.size() < 300000; ++index)
        bytes += std::to_string(index) + ",";
    std::ofstream(path, std::ios::binary) << bytes;
    return bytes;
}

// An asset handler that answers every path with the file, whole.
auto serving_file(std::filesystem::path path, std::size_t size)
{
    return [path = std::move(path), size](std::string_view) {
        HttpResponse response { 200, { { "Content-Type", "video/mp4" } }, {} };
        response.file_body = FileBody { std::make_shared<UniqueFd const>(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), size };
        return response;
    };
}

}

TEST(MediaRoute, ServesOnlyBelowItsTokenAndPassesTheAssetPath)
{
    std::string seen_path;
    auto route = platform::MediaRoute::start([&](std::string_view path) {
        seen_path = path;
        return HttpResponse { 200, { { "Content-Type", "video/mp4" } }, "abcdefghi" };
    });
    ASSERT_TRUE(route);
    auto base = (*route)->base_url();
    ASSERT_TRUE(base.starts_with("http://127.0.0.1:"));
    auto after_host = base.substr(std::string_view("http://127.0.0.1:").size());
    auto port = std::stoi(after_host);
    auto token_path = after_host.substr(after_host.find('/'));

    httplib::Client client("127.0.0.1", port);
    // The page encodes the asset path ("%2Fa%20b.mp4") once more.
    auto answer = client.Get(token_path + "%252Fa%2520b.mp4");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "abcdefghi");
    EXPECT_EQ(answer->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(seen_path, "/%2Fa%20b.mp4");

    seen_path.clear();
    auto wrong_token = client.Get("/0123456789abcdef0123456789abcdef/%252Fa.mp4");
    ASSERT_TRUE(wrong_token);
    EXPECT_EQ(wrong_token->status, 404);
    EXPECT_EQ(seen_path, "");
}

// The fault: the part a Range asked for was cut out twice, so a player's
// range past the start (a seek, a loop, an index at the end) failed to decode.
TEST(MediaRoute, AnswersARangeWithThatPartOfTheFile)
{
    testing::TempDir root;
    auto const bytes = written_clip(root.path() / "clip.mp4");
    auto route = platform::MediaRoute::start(serving_file(root.path() / "clip.mp4", bytes.size()));
    ASSERT_TRUE(route);
    auto after_host = (*route)->base_url().substr(std::string_view("http://127.0.0.1:").size());
    httplib::Client client("127.0.0.1", std::stoi(after_host));
    auto const size = std::to_string(bytes.size());
    struct Case {
        std::string_view name, range;
        std::size_t first, length;
    };
    for (auto const& row : std::initializer_list<Case> {
             { "from the start", "bytes=0-99", 0, 100 },
             { "in the middle", "bytes=1000-1099", 1000, 100 },
             { "open to the end", "bytes=299000-", 299000, bytes.size() - 299000 },
             { "the last bytes", "bytes=-10", bytes.size() - 10, 10 },
         }) {
        SCOPED_TRACE(row.name);
        auto answer = client.Get(after_host.substr(after_host.find('/')) + "%252Fclip.mp4", { { "Range", std::string(row.range) } });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 206);
        EXPECT_EQ(answer->body, bytes.substr(row.first, row.length));
        EXPECT_EQ(answer->get_header_value("Content-Range"),
            "bytes " + std::to_string(row.first) + "-" + std::to_string(row.first + row.length - 1) + "/" + size);
    }
}

TEST(MediaRoute, SendsAFileBodyInBlocks)
{
    testing::TempDir root;
    auto const bytes = written_clip(root.path() / "clip.mp4");
    auto route = platform::MediaRoute::start(serving_file(root.path() / "clip.mp4", bytes.size()));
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
