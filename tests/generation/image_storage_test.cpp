/*
 * Covers the way from a gateway's image answer to a file on disk: picking the image value out of
 * the JSON, choosing an extension, decoding base64 and writing the bytes under a name built from
 * time and content. Decoding in one call and in pieces must agree in bytes, extension and error
 * text. The writing test uses a fixed clock, which makes the file names predictable.
 */
#include <gtest/gtest.h>

#include "gateway_fixture.hpp"
#include "library/base64_image.hpp"
#include "library/image_storage.hpp"

namespace tess {

TEST(ImageStorage, ImageValueOfAnswerShapes)
{
    struct Case {
        std::string name, answer;
        std::optional<std::string> want;
    };
    // Within the first item the order is url, b64_json, base64, image_url. A b64_json key counts
    // as present even when null and so hides base64, but the search still moves on to image_url.
    // Text is returned as it stands, with its blanks.
    Case const cases[] = {
        { "url", R"({"data":[{"url":" https://x/a.png ","b64_json":"QQ=="}]})", " https://x/a.png " },
        { "b64_json", R"({"data":[{"b64_json":"QQ=="}]})", "QQ==" },
        { "base64", R"({"data":[{"base64":"QQ=="}]})", "QQ==" },
        { "null b64_json skips base64", R"({"data":[{"b64_json":null,"base64":"QQ=="}]})", std::nullopt },
        { "then image_url text", R"({"data":[{"b64_json":null,"base64":"QQ==","image_url":"u"}]})", "u" },
        { "image_url object", R"({"data":[{"image_url":{"url":"v"}}]})", "v" },
        { "empty text is a value", R"({"data":[{"url":""}]})", "" },
        { "only the first item", R"({"data":[{},{"url":"w"}]})", std::nullopt },
        { "empty data", R"({"data":[]})", std::nullopt },
        { "no data", R"({"url":"x"})", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image_value_from_response(nlohmann::json::parse(c.answer)), c.want);
    }
}

TEST(ImageStorage, Extensions)
{
    EXPECT_EQ(image_extension_from_mime("IMAGE/JPEG"), "jpg");
    EXPECT_EQ(image_extension_from_mime("image/webp"), "webp");
    EXPECT_EQ(image_extension_from_mime("image/svg+xml"), "png");
    EXPECT_EQ(image_extension_from_mime(""), "png");

    struct Case {
        std::string url, want;
    };
    // Only the last path segment counts, without query and fragment, and its extension is
    // lower-cased. What is not recognised gives jpg, whereas an unlisted MIME type gives png. A
    // jpeg extension is kept here, while image/jpeg becomes jpg.
    Case const cases[] = {
        { "https://cdn.example/a/b.PNG?x=1.gif#f.webp", "png" },
        { "https://cdn.example/a.jpeg", "jpeg" },
        { "https://cdn.example/a.bmp", "jpg" },
        { "https://cdn.example/.png", "jpg" },
        { "https://cdn.example/dir.png/file", "jpg" },
        { "not a url.png", "jpg" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(safe_image_extension_from_url(c.url), c.want);
    }
}

TEST(ImageStorage, Base64)
{
    struct Case {
        std::string name, text;
        std::string want; // bytes, or the error text
        // Left empty for a case that must fail; want then holds the error text.
        std::string extension;
    };
    // SGk= stands for the six-bit values 18, 6 and 36, which give 0x48 0x69, or Hi, with two zero
    // bits left over. QR== leaves the bits 0001 after its one byte, and such non-zero leftovers
    // are refused.
    Case const cases[] = {
        { "raw", "  SGk=  ", "Hi", "png" },
        { "webp data uri with upper-case marker", "data:image/webp;BASE64,SGk=", "Hi", "webp" },
        { "broken across lines", "SG\n k\r\n=\u3000", "Hi", "png" },
        { "jpeg data uri", "data:image/jpeg;charset=x;base64,SGk=", "Hi", "jpg" },
        { "no comma", "data:image/png;base64", "tool_failed:invalid image data uri", "" },
        { "not base64", "data:image/png,SGk=", "tool_failed:image data uri is not base64", "" },
        { "no padding", "SGk", "tool_failed:invalid image base64: Invalid input length", "" },
        { "bad symbol", "SG!=", "tool_failed:invalid image base64: Invalid symbol or padding", "" },
        { "leftover bits", "QR==", "tool_failed:invalid image base64: Invalid symbol or padding", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decode_base64_image(c.text);
        if (c.extension.empty()) {
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error().text(), c.want);
        } else {
            ASSERT_TRUE(decoded) << decoded.error().text();
            EXPECT_EQ(decoded->first, c.want);
            EXPECT_EQ(decoded->second, c.extension);
        }
    }
}

TEST(ImageStorage, Base64DecodesAlikeInAnyPieces)
{
    // The decoder takes a value in pieces; a piece may end inside a white
    // space character, a data URI header or a quantum.
    std::string_view const values[] = {
        "  SGk=  ",
        "SG\n k\r\n=\u3000",
        "\u3000\u00a0SGVsbG8=\u2029",
        "data:image/webp;BASE64,SG\u0085k=",
        " \u3000data:image/jpeg;charset=x;base64,/9j/\n4A==",
        "data:image/png;base64",
        "data:image/",
        "data:imag",
        "data:image/png,SGk=",
        "SGk",
        "SG!=",
        "QR==",
        "SG\u00e9k=",
        "",
        " \u3000 ",
    };
    // Folds the outcome into one string, either bytes, a bar and the extension or the error text,
    // so that one comparison covers success and failure alike.
    auto decode_in = [](std::vector<std::string_view> const& pieces) {
        std::string bytes;
        Base64ImageDecoder decoder([&](std::string_view decoded) -> Result<void> {
            bytes += decoded;
            return {};
        });
        // Taking a piece must succeed even for the malformed values; the complaint comes from
        // finish, once no more text can follow.
        for (auto piece : pieces)
            EXPECT_TRUE(decoder.take(piece));
        auto extension = decoder.finish();
        return extension ? bytes + "|" + *extension : extension.error().text();
    };
    for (auto value : values) {
        SCOPED_TRACE(value);
        auto whole = decode_base64_image(value);
        auto want = whole ? whole->first + "|" + whole->second : whole.error().text();
        // Both ends are included, so an empty first or last piece is tried as well.
        for (std::size_t cut = 0; cut <= value.size(); ++cut)
            EXPECT_EQ(decode_in({ value.substr(0, cut), value.substr(cut) }), want) << "cut at " << cut;
        // With one byte per piece, U+3000, three bytes in UTF-8, arrives over three calls.
        std::vector<std::string_view> bytes;
        for (std::size_t at = 0; at < value.size(); ++at)
            bytes.push_back(value.substr(at, 1));
        EXPECT_EQ(decode_in(bytes), want);
    }
}

TEST(ImageStorage, Base64PaddingOnlyAtTheVeryEnd)
{
    // Long values are decoded a block at a time; padding that ends a block
    // but not the value must still be refused.
    std::string const block(64 * 1024 - 4, 'A');
    struct Case {
        std::string_view name;
        std::string text;
        std::string want; // decoded size, or the error text
    };
    // The block is 65,532 characters and decodes to 49,149 bytes. QQ== fills it up to exactly 64
    // KiB and adds one byte, 49,150; AAAAQQ== adds 3 + 1 for 49,153. Seven more characters make
    // 65,539, which is no multiple of four.
    Case const cases[] = {
        { "padding ends the value at a block's end", block + "QQ==", "49150" },
        { "padding ends a block, more follows", block + "QQ==QUFB", "tool_failed:invalid image base64: Invalid symbol or padding" },
        { "padding in the last block", block + "AAAAQQ==", "49153" },
        { "bad symbol in an early block", "!AAA" + block + "AAAAAAAA", "tool_failed:invalid image base64: Invalid symbol or padding" },
        { "length counts every block", block + "AAAAAAA", "tool_failed:invalid image base64: Invalid input length" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decode_base64_image(c.text);
        EXPECT_EQ(decoded ? std::to_string(decoded->first.size()) : decoded.error().text(), c.want);
    }
}

TEST(ImageStorage, ContentHash)
{
    // FNV-1a 64 of "3:89504e".
    EXPECT_EQ(image_content_hash(3, "\x89\x50\x4e"), "173e6af16f85e1e1");
    // These two values differ only after byte 32 and still hash alike, so the hash alone cannot
    // keep file names apart.
    EXPECT_EQ(image_content_hash(40, std::string(40, 'a')), image_content_hash(40, std::string(32, 'a') + "bbbbbbbb"));
}

TEST(ImageStorage, WritesWithinTheLimitsAndNeverReplaces)
{
    testing::GatewayFixture fixture("",
        std::make_unique<platform::FixedClock>(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123))));
    auto const directory = fixture.data_dir() / "uploads" / "generated-images";

    auto empty = write_generated_image(fixture.context(), "", "png", "generated-image");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(), "tool_failed:image response was empty");
    // One byte over the limit is refused; dropping that byte below gives the largest size
    // accepted.
    std::string big(max_generated_image_bytes + 1, 'x');
    auto too_large = write_generated_image(fixture.context(), big, "png", "generated-image");
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().text(), "tool_failed:image response is too large to cache locally");
    big.pop_back();
    auto largest = write_generated_image(fixture.context(), big, "png", "generated-image");
    ASSERT_TRUE(largest) << largest.error().text();
    EXPECT_EQ(std::filesystem::file_size(largest->path), max_generated_image_bytes);
    std::filesystem::remove(largest->path);

    // Same bytes in the same millisecond: the second file takes a suffix.
    auto first = write_generated_image(fixture.context(), "\x89PNG", "png", "generated-image");
    // The svg extension is stored as .bin, so this name is still free and needs no suffix. The
    // third write meets the first file's name and gets -1.
    auto second = write_generated_image(fixture.context(), "\x89PNG", "svg", "generated-image");
    auto third = write_generated_image(fixture.context(), "\x89PNG", "png", "generated-image");
    ASSERT_TRUE(first && second && third);
    auto stem = "generated-image-1700000000123-" + image_content_hash(4, "\x89PNG");
    EXPECT_EQ(first->path, (directory / (stem + ".png")).string());
    EXPECT_EQ(second->path, (directory / (stem + ".bin")).string());
    EXPECT_EQ(third->path, (directory / (stem + "-1.png")).string());
    EXPECT_EQ(first->url, "file://" + first->path);
    EXPECT_EQ(testing::read_file(third->path), "\x89PNG");
}

}
