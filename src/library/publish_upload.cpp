/*
 * Uploads a cached media file to object storage in three requests: a presign POST to the gateway,
 * a PUT of the file to the signed URL that comes back, and a completion POST naming the uploaded
 * file. A source that is already a web URL needs none of them and is answered at once. A failing
 * step ends the command through TRY, so the completion is sent only after the PUT has succeeded.
 * The access key authorises the two gateway calls; the PUT step receives it just to mask it in an
 * error text and to size what it reads.
 */
#include "library/publish_upload.hpp"

#include <algorithm>

#include "base/credential_masking.hpp"
#include "base/desktop_tool_error.hpp"
#include "base/json_text.hpp"
#include "base/log_redaction.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "library/file_types.hpp"
#include "library/gateway_address.hpp"
#include "library/gateway_client.hpp"
#include "library/gateway_exchange.hpp"
#include "library/media_cache.hpp"
#include "platform/http_client.hpp"
#include "shell/command_context.hpp"

namespace tess {

namespace {

// Counted in code points, not bytes. put_asset derives its byte limit from this number, so raising
// it also makes a refused upload keep more of the answer.
constexpr std::size_t body_preview_code_points = 1200;

// The path may be a web URL as well as a file, since publish_asset answers such a URL without
// uploading. load_asset fills in the optional fields when they are absent or blank.
constexpr FieldRule upload_asset_fields[] = {
    { "accessKey", FieldType::text },
    { "deviceId", FieldType::text },
    { "path", FieldType::path_or_url },
    { "filename", FieldType::text, Presence::optional },
    { "mimeType", FieldType::text, Presence::optional },
    { "purpose", FieldType::text, Presence::optional },
};
constexpr RecordShape upload_asset_request { "UploadAssetToR2Request", upload_asset_fields };

// gateway_for fills this by position and all four members are strings, so reordering them would
// still compile and send the wrong values.
struct Gateway {
    std::string presign_url;
    std::string complete_url;
    std::string access_key;
    std::string device_id;
};

struct Asset {
    // Streamed from the file when it is sent, never held in memory.
    std::filesystem::path path;
    // Read once in load_asset; the same number goes to the presign request, its log fields and the
    // reply.
    std::uintmax_t size { 0 };
    std::string file_name;
    std::string mime_type;
    std::string purpose;
};

// What the later steps need from the presign answer. When the answer lacks them, public_url is
// empty and object_key is null; a missing upload URL or file id is an error instead.
struct Presigned {
    std::string upload_url;
    std::string file_id;
    std::string public_url;
    nlohmann::json object_key;
    platform::HttpHeaders upload_headers;
};

// Blank text counts as absent: "  a.png " gives "a.png", while "   " gives the fallback.
std::string trimmed_or(std::optional<std::string> const& value, std::string fallback)
{
    if (value) {
        auto trimmed = trim_white_space(*value);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    return fallback;
}

// Steps 2–4: a local, existing, regular file inside the managed cache.
Result<std::filesystem::path> cached_asset_path(CommandContext const& context, std::string_view source)
{
    auto path = local_path_from_media_url(source);
    if (!path)
        return std::unexpected(DesktopToolError::tool_failed("publish asset path is not local"));
    // With an error_code a failed lookup reads as false instead of throwing, so it ends in the
    // same "not found" error as a missing file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(*path, error))
        return std::unexpected(
            DesktopToolError::tool_failed("publish asset file not found: " + to_valid_utf8(path->string())));
    // Keeps a request from uploading a file from elsewhere on the disk, even one that exists and
    // can be read.
    auto roots = TRY(managed_cache_roots(context));
    if (!is_managed_cache_file(*path, roots))
        return std::unexpected(DesktopToolError::tool_failed("publish asset is outside Tessellarium cache"));
    return *path;
}

// Checks the file and settles how it is described to the gateway. For the name and MIME type, a
// value in the request wins over one derived from the file.
Result<Asset> load_asset(CommandContext const& context, Record const& request, std::string_view source)
{
    Asset asset;
    asset.path = TRY(cached_asset_path(context, source));
    std::error_code error;
    asset.size = std::filesystem::file_size(asset.path, error);
    if (error)
        return std::unexpected(DesktopToolError::io_error(os_error_text(error.value())));
    // Refused here, before the gateway is asked to sign anything.
    if (asset.size == 0)
        return std::unexpected(DesktopToolError::tool_failed("publish asset is empty"));
    // A file name can hold bytes that are not valid UTF-8, which JSON text cannot carry, so such a
    // name gives way to a generated one.
    auto own_name = asset.path.filename().string();
    auto fallback_name = !own_name.empty() && is_valid_utf8(own_name)
        ? own_name
        : "tessellarium-asset-" + now_id(context.clock.now()) + ".bin";
    asset.file_name = trimmed_or(request.optional_text("filename"), fallback_name);
    asset.mime_type = trimmed_or(request.optional_text("mimeType"), mime_type_for_path(asset.path.string()));
    asset.purpose = trimmed_or(request.optional_text("purpose"), "publish");
    return asset;
}

Gateway gateway_for(CommandContext const& context, Record const& request)
{
    auto env = context.env();
    auto base = project_base_url(gateway_api_base(env), gateway_app_id(env));
    return Gateway {
        base + "/api/uploads/presign",
        base + "/api/uploads/complete",
        request.text("accessKey"),
        request.text("deviceId"),
    };
}

// The request's answer as text, both logged; a gateway that echoes the key
// shows it neither in the log nor in an error text (see decisions.md:
// credential-stays-home), and the log shows no signed URL (see
// decisions.md: redacted-logs).
Result<std::string> post_json(CommandContext const& context, platform::HttpClient const& client,
    Gateway const& gateway, std::string const& url, std::string body, std::string_view event,
    nlohmann::json request_fields)
{
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    add_bearer_credential(request, gateway.access_key);
    request.headers.emplace_back("x-device-id", gateway.device_id);
    request.body = std::move(body);
    request.headers.emplace_back("Content-Type", "application/json");
    auto answer = TRY(gateway_exchange(context, client, request, gateway.access_key,
        { event, std::move(request_fields), nlohmann::json::object(), body_preview_code_points }));
    return gateway_text(std::move(answer), gateway.access_key, body_preview_code_points);
}

// Tells whether a character may stand in an HTTP header name. Spaces, colons and line breaks fail,
// as do bytes outside ASCII; the explicit ranges keep the answer independent of the locale.
bool is_token_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Header lines from the gateway's answer are sent only when they cannot
// change the request's shape (see decisions.md: http-hardening).
Result<void> check_header(std::string const& name, std::string const& value)
{
    // all_of is true for an empty range, so an empty name has to be ruled out separately.
    bool name_ok = !name.empty() && std::ranges::all_of(name, is_token_char);
    // The length 3 is needed: without it the view would end before the NUL and only "\r\n" would
    // be searched for.
    bool value_ok = value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
    if (!name_ok || !value_ok)
        return std::unexpected(DesktopToolError::network_error("header " + to_valid_utf8(name) + " is not allowed"));
    return {};
}

// Reads the presign answer field by field. uploadUrl and fileId must be strings, and a member of
// another type counts as missing; the other fields may be absent.
Result<Presigned> read_presign(Gateway const& gateway, std::string const& body)
{
    auto parsed = parse_json_text(body);
    if (!parsed)
        return std::unexpected(DesktopToolError::tool_failed("invalid upload presign json: " + parsed.error()
            + "; body=" + body_excerpt(body, gateway.access_key, body_preview_code_points)));
    auto const& answer = *parsed;
    // The checks run in this order because operator[] on a const object must not be given a key it
    // lacks.
    auto text_member = [&](char const* key) -> std::optional<std::string> {
        if (!answer.is_object() || !answer.contains(key) || !answer[key].is_string())
            return std::nullopt;
        return answer[key].get<std::string>();
    };
    Presigned presigned;
    auto upload_url = text_member("uploadUrl");
    if (!upload_url)
        return std::unexpected(DesktopToolError::tool_failed("upload presign missing uploadUrl"));
    auto file_id = text_member("fileId");
    if (!file_id)
        return std::unexpected(DesktopToolError::tool_failed("upload presign missing fileId"));
    presigned.upload_url = std::move(*upload_url);
    presigned.file_id = std::move(*file_id);
    presigned.public_url = text_member("publicUrl").value_or("");
    // value() throws on anything but an object, but such an answer has already failed above for
    // want of uploadUrl. The key is kept as JSON, so whatever type the gateway chose reaches the
    // reply.
    presigned.object_key = answer.value("objectKey", nlohmann::json());
    if (answer.contains("headers") && answer["headers"].is_object()) {
        // nlohmann's objects iterate in ascending key order.
        for (auto const& [name, value] : answer["headers"].items()) {
            // A header whose value is not a string is dropped, not converted.
            if (value.is_string())
                presigned.upload_headers.emplace_back(name, value.get<std::string>());
        }
    }
    return presigned;
}

// A refused signed upload's S3-style body repeats the signature and what was
// signed; their contents reach neither an error text nor the log. A field
// the head of the body cuts off is redacted to its end.
std::string without_signature_fields(std::string_view body)
{
    static constexpr std::string_view fields[]
        = { "SignatureProvided", "StringToSign", "StringToSignBytes", "CanonicalRequest", "CanonicalRequestBytes" };
    std::string redacted;
    std::size_t copied = 0;
    // Copies the body up to each sensitive tag's content and puts a marker in its place. For
    // "<StringToSign>abc</StringToSign>x", content is 0 + 12 + 2 = 14 and close is 17, which gives
    // "<StringToSign>[redacted]</StringToSign>x".
    for (auto open = body.find('<'); open != std::string_view::npos; open = body.find('<', open + 1)) {
        auto tag = body.substr(open + 1);
        // Requiring '>' right after the name keeps StringToSign from matching a StringToSignBytes
        // tag, whose closing tag differs.
        auto field = std::ranges::find_if(
            fields, [&](std::string_view name) { return tag.starts_with(name) && tag.substr(name.size()).starts_with('>'); });
        if (field == std::ranges::end(fields))
            continue;
        auto content = open + field->size() + 2;
        redacted += body.substr(copied, content - copied);
        redacted += "[redacted]";
        auto close = body.find("</" + std::string(*field) + ">", content);
        if (close == std::string_view::npos)
            return redacted;
        // Copying resumes at the closing tag, so the tag itself stays in the text; the next search
        // starts just past its '<'.
        copied = open = close;
    }
    redacted += body.substr(copied);
    return redacted;
}

// Sends the file to the signed URL. No bearer credential is added, because the URL itself carries
// the permission.
Result<void> put_asset(platform::HttpClient const& client, Presigned const& presigned, Asset const& asset,
    std::string_view access_key)
{
    platform::HttpRequest request;
    request.method = "PUT";
    request.url = presigned.upload_url;
    request.headers = presigned.upload_headers;
    request.body_file = asset.path;
    bool has_content_type = false;
    for (auto const& [name, value] : request.headers) {
        TRY(check_header(name, value));
        // Header names ignore case, so a "content-type" from the gateway counts too. It then wins
        // over the asset's own type, and the header is not sent twice.
        has_content_type = has_content_type || ascii_lower(name) == "content-type";
    }
    if (!has_content_type)
        request.headers.emplace_back("Content-Type", asset.mime_type);
    // Only the head of a refusal is read: its error shows no more.
    auto const head_bytes = (body_preview_code_points + longest_spelling(access_key)) * 4 + 4;
    // Holds at most head_bytes. A code point takes up to four bytes in UTF-8, so a
    // longest_spelling of 50 would give (1200 + 50) * 4 + 4 = 5004 bytes. head never outgrows that
    // limit, so the subtraction below cannot wrap.
    std::string head;
    auto response = client.send_streaming(request, [&](std::string_view piece) {
        head += piece.substr(0, head_bytes - head.size());
        return head.size() < head_bytes;
    });
    if (!response) {
        // The signed URL is a write capability: the error text shows it without its signature.
        auto const& url = presigned.upload_url;
        return std::unexpected(
            DesktopToolError::network_error(replace_every(response.error().detail(), url, redact_url(url))));
    }
    // The order matters: signature fields are cut out first, then the text is made valid UTF-8,
    // since the head may end inside a code point, and last the excerpt is taken with the key
    // masked.
    if (!response->is_success())
        return std::unexpected(DesktopToolError::tool_failed(
            "r2 upload failed: status=" + std::to_string(response->status) + "; body="
            + body_excerpt(to_valid_utf8(without_signature_fields(head)), access_key, body_preview_code_points)));
    return {};
}

// Loads the asset first, so that an unusable file costs no request.
Result<nlohmann::json> upload_asset(CommandContext const& context, Record const& request, std::string_view source)
{
    auto asset = TRY(load_asset(context, request, source));
    auto gateway = gateway_for(context, request);
    auto client = make_gateway_client();

    nlohmann::ordered_json presign_body;
    presign_body["filename"] = asset.file_name;
    presign_body["mimeType"] = asset.mime_type;
    presign_body["purpose"] = asset.purpose;
    presign_body["sizeBytes"] = asset.size;
    // By default dump throws on invalid UTF-8; the replace handler writes a replacement character
    // instead, so an odd name in the request cannot raise an exception here.
    auto presign_text = TRY(post_json(context, client, gateway, gateway.presign_url,
        presign_body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), "publish.asset.presign",
        { { "endpoint", gateway.presign_url }, { "filename", asset.file_name }, { "mimeType", asset.mime_type },
            { "purpose", asset.purpose }, { "sizeBytes", asset.size } }));
    auto presigned = TRY(read_presign(gateway, presign_text));

    TRY(put_asset(client, presigned, asset, gateway.access_key));

    // The completion is logged by its answer alone.
    auto complete_text = TRY(post_json(context, client, gateway, gateway.complete_url,
        dump_json({ { "fileId", presigned.file_id } }), "publish.asset.complete", nullptr));
    // The file is already stored at this point, so a completion answer that is not JSON is no
    // failure: it becomes null and the presign answer's URL stands.
    auto completed = parse_json_text(complete_text).value_or(nullptr);
    std::string public_url = presigned.public_url;
    if (completed.is_object() && completed.contains("publicUrl") && completed["publicUrl"].is_string()) {
        auto const& completed_url = completed["publicUrl"].get_ref<std::string const&>();
        // A blank URL does not displace the one from the presign answer. If neither answer has
        // one, the reply's publicUrl is empty.
        if (!trim_white_space(completed_url).empty())
            public_url = completed_url;
    }
    return nlohmann::json {
        { "fileId", presigned.file_id },
        { "mimeType", asset.mime_type },
        { "objectKey", presigned.object_key },
        { "publicUrl", public_url },
        { "sizeBytes", asset.size },
    };
}

// Decides whether anything is uploaded. The reply for a web URL holds just publicUrl and skipped,
// so a caller cannot count on a fileId.
Result<nlohmann::json> publish_asset(CommandContext const& context, Record const& request)
{
    auto source = std::string(trim_white_space(request.text("path")));
    if (is_web_url(source))
        return nlohmann::json { { "publicUrl", source }, { "skipped", true } };
    return upload_asset(context, request, source);
}

}

CommandReply upload_asset_to_r2(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", upload_asset_request));
    // The whole result goes through redact_outgoing with the access key before it leaves the
    // command.
    return TRY(redact_outgoing(publish_asset(context, request), request.text("accessKey")));
}

}
