/*
 * Turns images that arrive as a link, as base64 text or as plain bytes into files in one
 * directory, and answers with the path and URL of each. The three routes share one name stem, so
 * the byte count and the leading bytes must be known before a file is named. The download and the
 * streamed base64 route gather both while filling a temporary file, which gets its name only after
 * the size check. Separate readers find the image text in a parsed answer and choose extensions.
 */
#include "library/image_storage.hpp"

#include <memory>

#include "base/desktop_tool_error.hpp"
#include "base/exclusive_file.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "library/base64_answer.hpp"
#include "library/base64_image.hpp"
#include "library/file_types.hpp"
#include "library/local_files.hpp"
#include "library/streamed_download.hpp"
#include "platform/http_client.hpp"
#include "shell/app_paths.hpp"
#include "shell/command_context.hpp"

namespace tess {

namespace {

constexpr std::size_t hashed_prefix_bytes = 32;

// A missing key and a value of another type, null included, both count as absent. The view points
// into object, which must outlive it.
std::optional<std::string_view> text_at(nlohmann::json const& object, std::string_view key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get_ref<std::string const&>();
}

Result<std::filesystem::path> generated_images_dir(CommandContext const& context)
{
    auto root = TRY(uploads_root(context));
    auto directory = root / "generated-images";
    TRY(create_dir_all(directory));
    return directory;
}

std::string hex_bytes(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: as a signed char, 0xff would shift to a negative index; here it
    // gives "ff".
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

// The Content-Type's MIME type when the header is visible ASCII.
std::string mime_type_of(platform::HttpResponse const& response)
{
    auto value = response.content_type();
    for (unsigned char c : value) {
        if (!(c == '\t' || (c >= 32 && c <= 126)))
            return {};
    }
    // Without a ';' find gives npos and the whole value is kept; "image/png; q=1" becomes
    // "image/png".
    return std::string(trim_white_space(std::string_view(value).substr(0, value.find(';'))));
}

std::string stored_name_stem(CommandContext const& context, std::string_view prefix, std::uint64_t byte_count,
    std::string_view first_bytes)
{
    return std::string(prefix) + "-" + now_id(context.clock.now()) + "-" + image_content_hash(byte_count, first_bytes);
}

Result<LocalizedImageAsset> localized(std::filesystem::path const& path)
{
    // The URL is built from the path below its root, so a relative "a/b.png" would pass for
    // "/a/b.png".
    if (!path.is_absolute())
        return std::unexpected(DesktopToolError::io_error("invalid generated image path"));
    return LocalizedImageAsset { to_valid_utf8(path.string()), file_url_from_path(path) };
}

// The cap itself is allowed: 83,886,080 bytes pass, one more fails, and so does an empty image.
Result<void> check_image_size(std::uint64_t byte_count)
{
    if (byte_count == 0)
        return std::unexpected(DesktopToolError::tool_failed("image response was empty"));
    if (byte_count > max_generated_image_bytes)
        return std::unexpected(DesktopToolError::tool_failed("image response is too large to cache locally"));
    return {};
}

}

std::optional<std::string_view> image_value_from_response(nlohmann::json const& answer)
{
    if (!answer.is_object())
        return std::nullopt;
    auto data = answer.find("data");
    if (data == answer.end() || !data->is_array() || data->empty())
        return std::nullopt;
    auto const& item = (*data)[0];
    if (!item.is_object())
        return std::nullopt;
    if (auto url = text_at(item, "url"))
        return url;
    // Once b64_json exists, with whatever type, base64 is not consulted; a non-string there leads
    // on to image_url.
    if (auto base64 = text_at(item, item.contains("b64_json") ? "b64_json" : "base64"))
        return base64;
    if (auto image_url = text_at(item, "image_url"))
        return image_url;
    auto nested = item.find("image_url");
    if (nested != item.end() && nested->is_object())
        return text_at(*nested, "url");
    return std::nullopt;
}

// Expects the type without parameters; one not listed, such as "image/avif", is named png.
std::string image_extension_from_mime(std::string_view mime)
{
    auto type = ascii_lower(mime);
    if (type == "image/jpeg" || type == "image/jpg")
        return "jpg";
    if (type == "image/gif")
        return "gif";
    if (type == "image/bmp")
        return "bmp";
    if (type == "image/webp")
        return "webp";
    return "png";
}

// Only the listed extensions get through, in lower case: "/a.PNG" gives png, while an unparsable
// URL, another extension or none at all falls back to jpg.
std::string safe_image_extension_from_url(std::string_view url)
{
    auto parsed = parse_url(url);
    if (!parsed)
        return "jpg";
    auto extension = path_extension(parsed->path);
    if (!extension)
        return "jpg";
    auto lowered = ascii_lower(*extension);
    if (lowered == "jpg" || lowered == "jpeg" || lowered == "png" || lowered == "gif" || lowered == "webp")
        return lowered;
    return "jpg";
}

std::string image_content_hash(std::uint64_t byte_count, std::string_view first_bytes)
{
    // The three bytes "abc" are hashed as the text "3:616263"; input shorter than the prefix is
    // used whole.
    auto text = std::to_string(byte_count) + ":" + hex_bytes(first_bytes.substr(0, hashed_prefix_bytes));
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        // Unsigned overflow wraps modulo 2^64, which the hash relies on.
        hash *= 0x100000001b3ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

Result<std::pair<std::string, std::string>> decode_base64_image(std::string_view text)
{
    std::string bytes;
    Base64ImageDecoder decoder([&](std::string_view decoded) -> Result<void> {
        bytes += decoded;
        return {};
    });
    TRY(decoder.take(text));
    auto extension = TRY(decoder.finish());
    return std::pair { std::move(bytes), std::move(extension) };
}

std::optional<Result<LocalizedImageAsset>> store_base64_answer(CommandContext const& context, AnswerBody const& body)
{
    // Where the file cannot even be begun, the general way gives the
    // failures in their order.
    auto directory = generated_images_dir(context);
    if (!directory)
        return std::nullopt;
    auto file = NewFile::create_temporary(*directory);
    if (!file)
        return std::nullopt;
    std::uint64_t byte_count = 0;
    std::string first_bytes;
    Base64ImageDecoder decoder([&](std::string_view bytes) -> Result<void> {
        // Chunks may be of any size: after 20 bytes, a second chunk of 20 adds only its first 12.
        if (first_bytes.size() < hashed_prefix_bytes)
            first_bytes.append(bytes.substr(0, hashed_prefix_bytes - first_bytes.size()));
        byte_count += bytes.size();
        // Past the cap the value is only decoded on, for the failure it gives.
        if (byte_count > max_generated_image_bytes)
            return {};
        return file->write(bytes);
    });
    // Three outcomes: an error is final, false hands the answer back to the caller, true lets the
    // decoder be finished.
    auto read = decode_base64_answer(body, decoder);
    if (!read)
        return std::unexpected(read.error());
    if (!*read)
        return std::nullopt;
    // Decoding ends before the size check and the move below, because the sink updates byte_count
    // and writes through file.
    auto extension = decoder.finish();
    if (!extension)
        return std::unexpected(extension.error());
    if (auto size = check_image_size(byte_count); !size)
        return std::unexpected(size.error());
    auto stem = stored_name_stem(context, generated_image_prefix, byte_count, first_bytes);
    auto path = std::move(*file).place_exclusive(*directory, stem, safe_extension("asset." + *extension));
    if (!path)
        return std::unexpected(path.error());
    return localized(*path);
}

Result<LocalizedImageAsset> write_generated_image(CommandContext const& context, std::string_view bytes,
    std::string_view extension, std::string_view prefix)
{
    TRY(check_image_size(bytes.size()));
    auto directory = TRY(generated_images_dir(context));
    // All bytes go in, but the hash cuts them to its prefix, so it equals the one a streamed copy
    // would get.
    auto stem = stored_name_stem(context, prefix, bytes.size(), bytes);
    auto path = TRY(write_new_file(directory, stem, safe_extension("asset." + std::string(extension)), bytes));
    return localized(path);
}

Result<LocalizedImageAsset> download_image_to_local(platform::HttpClient const& client, CommandContext const& context,
    std::string const& url)
{
    auto directory = TRY(generated_images_dir(context));
    auto file = TRY(NewFile::create_temporary(directory));
    auto download = TRY(stream_into_file(client, url, file, max_generated_image_bytes, hashed_prefix_bytes));
    // An oversized download is passed on as cap plus one, whatever byte_count holds, so that it
    // fails with the usual too-large error.
    TRY(check_image_size(download.too_large ? max_generated_image_bytes + 1 : download.byte_count));

    auto mime = mime_type_of(download.response);
    // A type such as application/octet-stream says nothing of the format, so the URL's extension
    // decides then, as it does without a usable header.
    auto extension = mime.starts_with("image/") ? image_extension_from_mime(mime) : safe_image_extension_from_url(url);
    auto stem = stored_name_stem(context, generated_image_prefix, download.byte_count, download.first_bytes);
    auto path = TRY(std::move(file).place_exclusive(directory, stem, safe_extension("asset." + extension)));
    return localized(path);
}

}
