/*
 * Answers what a video link holds by running yt-dlp for its JSON and rebuilding that into the
 * reply. parse_video reads the arguments; parse_video_info then normalizes the link, gathers
 * header and cookie arguments, runs the tool and parses its output. Subtitles and thumbnail are
 * fetched afterwards through one HTTP client. Failures up to the parsed JSON end the command,
 * whereas a missing field or a thumbnail that cannot be stored falls back to a default.
 */
#include <nlohmann/json.hpp>

#include "base/exclusive_file.hpp"
#include "base/json_text.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "library/image_storage.hpp"
#include "platform/http_client.hpp"
#include "shell/app_paths.hpp"
#include "video/share_link.hpp"
#include "video/subtitles.hpp"
#include "video/tool_cookies.hpp"
#include "video/tool_runner.hpp"
#include "video/video_commands.hpp"
#include "video/video_platforms.hpp"

namespace tess {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Counted in code points, not bytes, so the cut does not split a multi-byte character.
constexpr std::size_t copywriting_limit = 12000;
constexpr std::size_t max_formats = 40;
constexpr std::size_t max_thumbnail_bytes = 8 * 1024 * 1024;

// Gives nullptr for a missing name and for a non-object alike, but a real pointer for a member
// whose value is JSON null. The pointer refers into `object` and must not outlive it.
Json const* member(Json const& object, char const* name)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// The first of `names` whose value is a text, else the empty text.
std::string as_string(Json const& info, std::initializer_list<char const*> names)
{
    for (auto const* name : names) {
        auto const* value = member(info, name);
        // A value of another type is passed over, but an empty text ends the search: an "uploader"
        // of "" hides a filled "channel".
        if (value && value->is_string())
            return value->get<std::string>();
    }
    return {};
}

bool is_non_negative_integer(Json const* value)
{
    // Accepts nullptr, so callers can pass the result of member directly. The signed test covers
    // integers stored as signed; a fraction such as 720.0 is refused.
    return value && (value->is_number_unsigned() || (value->is_number_integer() && value->get<std::int64_t>() >= 0));
}

std::optional<OrderedJson> video_format(Json const& element)
{
    auto id = as_string(element, { "format_id" });
    // "formatId" is tried only when "format_id" is missing or not a text. An empty "format_id"
    // therefore drops the format.
    if (id.empty() && !(member(element, "format_id") && member(element, "format_id")->is_string()))
        id = as_string(element, { "formatId" });
    if (id.empty())
        return std::nullopt;

    OrderedJson format;
    format["formatId"] = id;
    format["ext"] = as_string(element, { "ext" });
    auto const* resolution = member(element, "resolution");
    auto const* width = member(element, "width");
    auto const* height = member(element, "height");
    // A text from the tool wins; otherwise width 1920 and height 1080 give "1920x1080", and both
    // must be valid.
    if (resolution && resolution->is_string())
        format["resolution"] = resolution->get<std::string>();
    else if (is_non_negative_integer(width) && is_non_negative_integer(height))
        format["resolution"] = width->dump() + "x" + height->dump();
    else
        format["resolution"] = "unknown";
    // A present "filesize" decides, even when it is null.
    auto const* size = member(element, "filesize") ? member(element, "filesize") : member(element, "filesize_approx");
    // Null stands for an unknown size, which includes a fractional estimate.
    format["filesize"] = is_non_negative_integer(size) ? OrderedJson(size->get<std::uint64_t>()) : OrderedJson();
    for (auto const* name : { "vcodec", "acodec" }) {
        auto const* codec = member(element, name);
        format[name] = codec && codec->is_string() ? OrderedJson(codec->get<std::string>()) : OrderedJson();
    }
    return format;
}

OrderedJson video_formats(Json const& info)
{
    OrderedJson formats = OrderedJson::array();
    auto const* list = member(info, "formats");
    if (!list || !list->is_array())
        return formats;
    for (auto const& element : *list) {
        // Counts the formats kept, so elements skipped for lack of an id do not use up the limit.
        if (formats.size() == max_formats)
            break;
        if (auto format = video_format(element))
            formats.push_back(std::move(*format));
    }
    return formats;
}

// Stores the thumbnail in "uploads" so the page can show it; any failure
// leaves the remote text.
std::optional<std::string> localize_video_thumbnail(CommandContext const& context, platform::HttpClient const& client,
    std::string const& thumbnail, std::string const& referer)
{
    auto url = std::string(trim_white_space(thumbnail));
    if (!is_web_url(url))
        return std::nullopt;
    platform::HttpRequest request;
    request.url = url;
    request.headers = {
        { "User-Agent", std::string(video_tool_user_agent) },
        { "Accept-Language", std::string(video_tool_accept_language) },
        { "Referer", referer },
    };
    std::string body;
    bool too_large = false;
    auto response = client.send_streaming(request, [&](std::string_view chunk) {
        // Tested before appending, so the body in memory never grows past the limit; exactly 8 MiB
        // still passes.
        if (body.size() + chunk.size() > max_thumbnail_bytes) {
            too_large = true;
            return false;
        }
        body.append(chunk);
        return true;
    });
    // too_large is tested on its own because the body then holds just the beginning of the
    // picture, which must not be stored.
    if (!response || too_large || !response->is_success() || body.empty())
        return std::nullopt;
    auto uploads = uploads_root(context);
    if (!uploads)
        return std::nullopt;
    auto path = write_new_file(*uploads, "video-thumb-" + now_id(context.clock.now()),
        safe_image_extension_from_url(url), body);
    if (!path)
        return std::nullopt;
    return to_valid_utf8(path->string());
}

// Joins the subtitle lines that are not blank, one per row. The description takes their place only
// when nothing is left, and the length limit applies to either.
std::string copywriting_text(std::vector<SubtitleLine> const& lines, std::string const& description)
{
    std::string text;
    for (auto const& line : lines) {
        auto trimmed = trim_white_space(line.text);
        if (trimmed.empty())
            continue;
        if (!text.empty())
            text += '\n';
        text.append(trimmed);
    }
    if (text.empty())
        text = description;
    return std::string(take_code_points(text, copywriting_limit));
}

Result<Json> parse_tool_json(std::string const& output)
{
    auto info = parse_json_text(output);
    if (!info)
        return std::unexpected(DesktopToolError::tool_failed("invalid yt-dlp json: " + info.error()));
    return std::move(*info);
}

Result<OrderedJson> parse_video_info(CommandContext const& context, std::string const& text,
    std::optional<std::string> const& cookie)
{
    auto link = TRY(normalize_video_tool_url(context, text, cookie));
    auto yt_dlp = TRY(bundled_tool(context, "yt-dlp"));
    // With --dump-json yt-dlp prints the video's details and does not download it.
    std::vector<std::string> arguments { "--dump-json", "--no-playlist" };
    append_yt_dlp_browser_headers(arguments, link);
    auto cookie_arguments = TRY(yt_dlp_cookie_arguments(context, link, cookie));
    arguments.insert(arguments.end(), cookie_arguments.arguments.begin(), cookie_arguments.arguments.end());
    arguments.push_back(link);
    auto output = TRY(run_tool_with_cleanup(context, yt_dlp, arguments, cookie_arguments.cookie_file));
    auto info = TRY(parse_tool_json(output));

    platform::HttpClient client({ .timeout = std::chrono::seconds(30), .connect_to = context.http_connect_to });
    auto title = as_string(info, { "title" });
    auto description = as_string(info, { "description" });
    auto subtitles = fetch_subtitle_lines(info, client);

    // Stays JSON null when the tool names no thumbnail; otherwise it becomes the stored path, or
    // the remote address if storing failed.
    OrderedJson thumbnail;
    if (auto const* remote = member(info, "thumbnail"); remote && remote->is_string()) {
        auto stored = localize_video_thumbnail(context, client, remote->get<std::string>(), link);
        thumbnail = stored ? *stored : remote->get<std::string>();
    }
    auto const* duration = member(info, "duration");
    auto const* id = member(info, "id");
    // Starts as the normalized link, which remains when neither name holds a text.
    auto webpage_url = link;
    for (auto const* name : { "webpage_url", "original_url" }) {
        if (auto const* value = member(info, name); value && value->is_string()) {
            webpage_url = value->get<std::string>();
            break;
        }
    }

    // An ordered_json object keeps insertion order, so the order of these assignments is the order
    // of the keys in the reply.
    OrderedJson answer;
    answer["ok"] = true;
    answer["id"] = id && id->is_string() ? id->get<std::string>() : "";
    answer["title"] = title.empty() ? "Untitled video" : title;
    answer["uploader"] = as_string(info, { "uploader", "channel", "creator" });
    answer["duration"] = duration && duration->is_number() ? OrderedJson(duration->get<double>()) : OrderedJson();
    answer["thumbnail"] = thumbnail;
    answer["webpageUrl"] = webpage_url;
    answer["description"] = description;
    answer["copywriting"] = copywriting_text(subtitles, description);
    // Set before the loop so that a video without subtitles answers an empty array and not a
    // missing key.
    answer["subtitles"] = OrderedJson::array();
    for (auto const& line : subtitles)
        answer["subtitles"].push_back(subtitle_line_json(line));
    // A cookie of white space alone counts as not received.
    answer["cookieReceived"] = cookie && !trim_white_space(*cookie).empty();
    answer["formats"] = video_formats(info);
    return answer;
}

}

CommandReply parse_video(CommandArgs const& args, CommandContext const& context)
{
    // The arguments are read before any work starts, so a malformed one fails without running
    // yt-dlp.
    auto url = TRY(args.required_path_or_url("url"));
    auto cookie = TRY(args.optional_text("cookie"));
    auto answer = TRY(parse_video_info(context, url, cookie));
    return ordered_value(answer);
}

}
