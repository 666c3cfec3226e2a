/*
 * Runs the image command end to end against a fake gateway and checks the request it sends, the
 * file it stores, the answer it gives and the events it logs. A typical test scripts the images
 * route first, builds the fixture from the gateway's settings, invokes the command and then
 * inspects the recorded requests and the log. Answers come as a URL to download or as base64 text,
 * and the tests cover both, along with malformed, refused, huge and concurrent ones.
 */
#include <gtest/gtest.h>

#include <future>

#include "base/body_text.hpp"
#include "base/text.hpp"
#include "fake_gateway.hpp"
#include "gateway_fixture.hpp"
#include "library/image_storage.hpp"

namespace tess {

namespace {

using testing::FakeGateway;
using testing::GatewayFixture;

constexpr std::string_view images_path = "/v1/tessellarium/images/generations";
// Distinctive enough to search for: tests look for it in the whole log text and expect not to find
// it.
constexpr std::string_view credential = "sk-secret-credential";
// Expected at the end of the prompt when a web reference is given without an instruction of its
// own.
constexpr std::string_view default_instruction
    = "[IMAGE REFERENCE] Use the attached image only as a visual reference. Preserve recognizable subject details "
      "when relevant, while following the current prompt, composition, and typography requirements.";

// Builds a complete payload, with blanks around the prompt to show that they are trimmed. Given
// fields replace those of the same name, and a null stays in the request as an explicit null
// instead of removing the field.
nlohmann::json image_request(nlohmann::json fields = nlohmann::json::object())
{
    nlohmann::json request = {
        { "accessKey", credential },
        { "deviceId", "device-1" },
        { "prompt", "  a red fox  " },
        { "aspectRatio", "3:4" },
        { "size", "768x1024" },
    };
    request.update(fields);
    return { { "request", request } };
}

// The smallest answer that carries an image: one item in "data" with the value under "b64_json".
std::string base64_answer(std::string const& value)
{
    return nlohmann::json { { "data", { { { "b64_json", value } } } } }.dump();
}

// Null when nothing was posted to the images route, otherwise the parsed body of the latest
// request there.
nlohmann::json last_body(FakeGateway const& gateway)
{
    auto seen = gateway.requests_to(std::string(images_path));
    return seen.empty() ? nlohmann::json() : nlohmann::json::parse(seen.back().body);
}

}

TEST(ImageCommand, DownloadsAUrlAnswerIntoTheCache)
{
    FakeGateway gateway;
    // The blanks around the URL must be trimmed before the download; `source` below is the same
    // address without them.
    gateway.answer("POST", std::string(images_path), 200,
        nlohmann::json { { "data", { { { "url", "  " + gateway.origin() + "/files/fox.PNG?sig=1  " } } } } }.dump());
    gateway.on("GET", "/files/fox.PNG", [](httplib::Request const&, httplib::Response& response) {
        response.body = "\x89PNG-bytes";
    });
    GatewayFixture fixture(gateway.settings_text());

    auto answer = fixture.invoke("generate_image_asset", image_request());
    ASSERT_TRUE(answer) << answer.error();

    auto source = gateway.origin() + "/files/fox.PNG?sig=1";
    auto path = (*answer)["path"].get<std::string>();
    EXPECT_EQ((*answer)["sourceUrl"], source);
    // The file's own address is what the page gets as "url"; the remote one is kept apart as
    // "sourceUrl".
    EXPECT_EQ((*answer)["url"], "file://" + path);
    EXPECT_TRUE(path.starts_with((fixture.data_dir() / "uploads" / "generated-images" / "generated-image-").string()));
    // The name ends in the hash of the content and a lower-case extension, although the URL ends
    // in .PNG. The 10 is the length of the content: one byte 0x89 and the nine characters of
    // "PNG-bytes".
    EXPECT_TRUE(path.ends_with("-" + image_content_hash(10, "\x89PNG-bytes") + ".png")) << path;
    EXPECT_EQ(testing::read_file(path), "\x89PNG-bytes");

    auto body = last_body(gateway);
    auto prompt = "a red fox\n\n[Canvas Requirement] portrait 3:4 canvas, suitable for Xiaohongshu cover/poster. "
                  "Control the final image through this prompt only; do not rely on API size parameters. Keep all "
                  "important subjects, Chinese typography, logos, and layout elements safely inside the frame.";
    // Comparing the whole body also proves what is absent: the request asked for 768x1024, yet
    // neither "size" nor "image_url" is sent. The canvas wording follows the aspect ratio 3:4
    // instead.
    EXPECT_EQ(body, (nlohmann::json { { "model", "gpt-image-2" }, { "n", 1 }, { "prompt", prompt } }));
    EXPECT_EQ((*answer)["image_prompt"], prompt);
    auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + std::string(credential));
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // The credential belongs to the generation request alone; the download that follows must go
    // out without it.
    EXPECT_EQ(requests[1].header("Authorization"), "");

    auto lines = fixture.log_lines();
    EXPECT_EQ(testing::events_of(lines),
        (std::vector<std::string> { "image.asset.request", "image.asset.response", "image.asset.localized" }));
    // The prompt is plain ASCII, so its size in bytes is also its number of characters.
    EXPECT_EQ(lines[0]["data"],
        (nlohmann::json {
            { "canvasHint", "portrait 3:4 canvas, suitable for Xiaohongshu cover/poster" },
            { "endpoint", gateway.project_base() + "/images/generations" },
            { "hasDeviceId", true },
            { "hasReference", false },
            { "model", "gpt-image-2" },
            { "promptChars", std::string_view(prompt).size() },
            { "promptPreview", std::string_view(prompt).substr(0, 320) },
            { "sendReferenceParam", false },
            { "sendSizeParam", false },
        }));
    EXPECT_EQ(lines[1]["data"]["status"], 200);
    // The log hides the query of the source URL, since it may hold a signature, while the answer
    // above keeps it in full.
    EXPECT_EQ(lines[2]["data"],
        (nlohmann::json { { "path", path }, { "sourceUrl", gateway.origin() + "/files/fox.PNG?<redacted>" } }));
    EXPECT_EQ(fixture.log_text().find(credential), std::string::npos);
}

TEST(ImageCommand, RequestBodies)
{
    struct Case {
        std::string name;
        std::string extra_settings;
        nlohmann::json fields;
        nlohmann::json want_size;      // null: no "size"
        nlohmann::json want_image_url; // null: no "image_url"
        std::string prompt_ending; // or a part of the prompt when it ends in "…"
    };
    // The last words of the canvas requirement. A prompt that ends with them had nothing added
    // after it.
    auto const hint_end = std::string("safely inside the frame.");
    // The size sent follows the aspect ratio and the model, not the requested 768x1024: with 3:4
    // the overriding model gets 1728x2304 even with the switch off, and with 16:9 the default
    // model gets 1792x1024 once the switch is on. A blank aspect ratio sends no size despite the
    // switch. A web reference adds its instruction to the prompt either way and the switch only
    // decides on "image_url"; an empty instruction leaves just the blank line. A data URI adds
    // neither, and a prompt with its own canvas text gets no second one.
    Case const cases[] = {
        { "override gets a large size", "", { { "modelOverrides", { { "image", " doubao-seedream-5-0-260128 " } } } },
            "1728x2304", nullptr, hint_end },
        { "only size gives the aspect", "", { { "aspectRatio", nullptr }, { "size", "1024x1792" } }, nullptr, nullptr,
            "canvas requirement from user intent: 1024x1792. …" },
        { "blank aspect is custom even with a size", "IMAGE_SEND_SIZE_PARAM=on\n", { { "aspectRatio", " " } }, nullptr,
            nullptr, "any explicit size words. …" },
        { "forced size for gpt-image-2", "IMAGE_SEND_SIZE_PARAM=YES\n", { { "aspectRatio", " 16:9 " } }, "1792x1024",
            nullptr, hint_end },
        { "reference with the switch off", "", { { "referenceImageUrl", " https://ref.example/a.png " } }, nullptr,
            nullptr, hint_end + "\n\n" + std::string(default_instruction) },
        { "reference with the switch on", "IMAGE_SEND_REFERENCE_PARAM=true\n",
            { { "referenceImageUrl", " https://ref.example/a.png " }, { "referenceInstruction", "" } }, nullptr,
            "https://ref.example/a.png", hint_end + "\n\n" },
        { "data URI reference ignored", "IMAGE_SEND_REFERENCE_PARAM=true\n",
            { { "referenceImageUrl", "data:image/png;base64,QQ==" } }, nullptr, nullptr, hint_end },
        { "prompt with its own canvas", "", { { "prompt", " [Canvas Requirement] square " } }, nullptr, nullptr,
            "[Canvas Requirement] square" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        // "SGk=" decodes to the two bytes "Hi", which is enough of an image for the command to
        // succeed.
        gateway.answer("POST", std::string(images_path), 200, base64_answer("SGk="));
        GatewayFixture fixture(gateway.settings_text(c.extra_settings));
        auto answer = fixture.invoke("generate_image_asset", image_request(c.fields));
        ASSERT_TRUE(answer) << answer.error();
        auto body = last_body(gateway);
        // The check with contains() matters: indexing a missing key of a non-const value inserts a
        // null, and the later contains("size") against the log would then be true.
        EXPECT_EQ(body.contains("size") ? body["size"] : nlohmann::json(), c.want_size);
        EXPECT_EQ(body.contains("image_url") ? body["image_url"] : nlohmann::json(), c.want_image_url);
        auto const& prompt = body["prompt"].get_ref<std::string const&>();
        // The ellipsis takes three bytes in UTF-8, hence the 3 cut from the end before searching.
        if (c.prompt_ending.ends_with("…"))
            EXPECT_NE(prompt.find(c.prompt_ending.substr(0, c.prompt_ending.size() - 3)), std::string::npos) << prompt;
        else
            EXPECT_TRUE(prompt.ends_with(c.prompt_ending)) << prompt;
        // The image came inside the answer, so there is no remote address to report.
        EXPECT_EQ((*answer)["sourceUrl"], nullptr);
        auto request_log = testing::event_data(fixture.log_lines(), "image.asset.request");
        // The logged switches tell what was really sent, not what the settings asked for.
        EXPECT_EQ(request_log["sendSizeParam"], body.contains("size"));
        EXPECT_EQ(request_log["sendReferenceParam"], body.contains("image_url"));
    }
}

TEST(ImageCommand, StoresBase64Answers)
{
    FakeGateway gateway;
    // Three things to get past: the data URI prefix, a line break inside the base64 text and the
    // padding. What remains, /9j/4A==, decodes to the four bytes ff d8 ff e0.
    gateway.answer("POST", std::string(images_path), 200, base64_answer("data:image/jpeg;base64,/9j/\n4A=="));
    GatewayFixture fixture(gateway.settings_text());
    auto answer = fixture.invoke("generate_image_asset", image_request());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE((*answer)["path"].get<std::string>().ends_with(".jpg"));
    EXPECT_EQ(testing::read_file((*answer)["path"].get<std::string>()), "\xff\xd8\xff\xe0");
    EXPECT_EQ(testing::event_data(fixture.log_lines(), "image.asset.localized")["sourceUrl"], nullptr);
}

TEST(ImageCommand, StoresALargeAnswerSplitAcrossManyReads)
{
    // The answer is read as it is stored: escapes, line breaks and wide
    // white space fall on every kind of boundary inside a value of 3 MiB
    // that arrives in pieces of a few kilobytes.
    std::string image(2'400'000, '\0');
    // Adding index / 251 shifts the pattern as it goes on, so a piece that is lost, doubled or
    // swapped changes the content.
    for (std::size_t index = 0; index < image.size(); ++index)
        image[index] = static_cast<char>(index * 7 + index / 251);
    std::string value;
    {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t index = 0; index < image.size(); index += 3) {
            auto const* bytes = reinterpret_cast<unsigned char const*>(image.data() + index);
            // Joins three bytes into 24 bits and takes them out again six at a time, highest
            // first: shifts 18, 12, 6 and 0.
            std::uint32_t triple = (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
            for (int shift = 18; shift >= 0; shift -= 6) {
                char symbol = alphabet[(triple >> shift) & 63];
                // A slash may be written as \/ in JSON. Using that form scatters two-byte escapes
                // through the value for the reader to undo.
                value += symbol == '/' ? std::string("\\/") : std::string(1, symbol);
            }
            // The index moves in steps of three, so this holds at every multiple of 993. It
            // alternates between escaped line breaks, at 0 and 1986, and a raw ideographic space,
            // at 993 and 2979; a decoder has to skip both.
            if (index % 331 == 0)
                value += index % 662 == 0 ? "\\r\\n" : "\u3000";
        }
    }
    // Surrounds the value with things the reader must pass over correctly: escaped quotes, a
    // letter outside ASCII, numbers, and a second item whose URL must not be chosen over the first
    // item's data. The handler below refers to this string, so it is declared before the gateway
    // and outlives it.
    auto const body = R"({"created":1,"data":[{"revised_prompt":"a \"fox\" ü","b64_json":"data:image/webp;base64,)" + value
        + R"("},{"url":"https://elsewhere.example/x.png"}],"usage":{"n":[1,2.5e3,null,true]}})";
    FakeGateway gateway;
    gateway.on("POST", std::string(images_path), [&](httplib::Request const&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json; charset=UTF-8",
            [&](std::size_t offset, httplib::DataSink& sink) {
                // Uneven pieces, so no boundary repeats.
                auto piece = std::min<std::size_t>(body.size() - offset, 3000 + offset % 1277);
                sink.write(body.data() + offset, piece);
                // Without done() the chunked answer would not be finished and the client would go
                // on waiting.
                if (offset + piece == body.size())
                    sink.done();
                return true;
            });
    });
    GatewayFixture fixture(gateway.settings_text());
    auto answer = fixture.invoke("generate_image_asset", image_request());
    ASSERT_TRUE(answer) << answer.error().substr(0, 300);
    auto path = (*answer)["path"].get<std::string>();
    EXPECT_TRUE(path.ends_with("-" + image_content_hash(image.size(), image) + ".webp")) << path;
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(testing::read_file(path) == image);
    // The preview shows the answer as it was sent, with its escapes, and is measured in code
    // points so that no character is cut in half.
    EXPECT_EQ(testing::event_data(fixture.log_lines(), "image.asset.response")["bodyPreview"],
        std::string(take_code_points(body, 1600)));
}

TEST(ImageCommand, AnswersTheStreamedReadDoesNotTakeAreReadTheGeneralWay)
{
    // Each answer looks like a plain base64 one but is not, or not quite; the
    // outcome must be what reading it whole as values gives.
    struct Case {
        std::string name;
        std::string body;
        std::string content_type;
        std::string want; // the stored bytes, or the start of the error
    };
    // Nests 600 arrays, which is past the limit of 512 levels. The text itself is valid JSON, so
    // only the depth can refuse it.
    std::string deep = std::string(600, '[') + std::string(600, ']');
    // The rules at work: "url" beats base64 in the same item, the last of two equal keys counts,
    // only the first item is used, and a null "b64_json" does not fall back to "base64". A leading
    // byte-order mark, text after a NUL and invalid UTF-8 in other fields are tolerated; a lone
    // surrogate, 1e400 and a trailing comma are not. In the gbk case the byte 0x5c is the second
    // half of one character; read as a plain backslash it would escape the closing quote, so the
    // charset has to be decoded before the JSON is parsed.
    Case const cases[] = {
        { "a later url wins", R"({"data":[{"b64_json":"QQ==","url":"DOWNLOAD"}]})", "application/json", "downloaded" },
        { "a web URL as base64", R"({"data":[{"b64_json":" \u3000DOWNLOAD"}]})", "application/json", "downloaded" },
        { "the last of two values", R"({"data":[{"b64_json":"QQ==","b64_json":"SGk="}]})", "application/json", "Hi" },
        { "the last of two lists", R"({"data":[{"b64_json":"QQ=="}],"data":[{"b64_json":"SGk="}]})", "application/json",
            "Hi" },
        { "b64_json null skips base64", R"({"data":[{"b64_json":null,"base64":"SGk="}]})", "application/json",
            "tool_failed:tool_failed:image response missing url/base64" },
        { "only later items", R"({"data":[{},{"b64_json":"SGk="}]})", "application/json",
            "tool_failed:tool_failed:image response missing url/base64" },
        { "byte-order mark", "\xEF\xBB\xBF" R"({"data":[{"base64":"SGk="}]})", "application/json", "Hi" },
        { "text after a NUL byte", std::string(R"({"data":[{"base64":"SGk="}]})") + std::string(1, '\0') + "junk",
            "application/json", "Hi" },
        { "invalid UTF-8 elsewhere", "{\"x\":\"" "\xff" "\",\"data\":[{\"base64\":\"SGk=\"}]}", "application/json", "Hi" },
        { "lone surrogate escape", R"({"x":"\udc00","data":[{"base64":"SGk="}]})", "application/json",
            "tool_failed:invalid image json: " },
        { "number too large", R"({"x":1e400,"data":[{"base64":"SGk="}]})", "application/json",
            "tool_failed:invalid image json: " },
        { "nested too deep", R"({"x":)" + deep + R"(,"data":[{"base64":"SGk="}]})", "application/json",
            "tool_failed:invalid image json: nesting deeper than 512 levels" },
        { "trailing comma", R"({"data":[{"base64":"SGk="}],})", "application/json", "tool_failed:invalid image json: " },
        { "another charset", "{\"x\":\"\x81\x5c\",\"data\":[{\"base64\":\"SGk=\"}]}", "application/json; charset=gbk",
            "Hi" },
        { "read as UTF-16", R"({"data":[{"base64":"SGk="}]})", "application/json; charset=utf-16",
            "tool_failed:invalid image json: " },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        auto body = c.body;
        // The gateway's origin is known only once it runs, so the bodies hold a marker of 8
        // characters that is replaced here.
        if (auto at = body.find("DOWNLOAD"); at != std::string::npos)
            body.replace(at, 8, gateway.origin() + "/files/a.png");
        gateway.answer("POST", std::string(images_path), 200, body, c.content_type);
        gateway.answer("GET", "/files/a.png", 200, "downloaded", "image/png");
        GatewayFixture fixture(gateway.settings_text());
        auto answer = fixture.invoke("generate_image_asset", image_request());
        // Checked for failing answers too: the response is logged before its content is judged,
        // and the preview is taken from the decoded text, not from the raw bytes.
        EXPECT_EQ(testing::event_data(fixture.log_lines(), "image.asset.response")["bodyPreview"],
            std::string(take_code_points(decode_body(body, c.content_type), 1600)));
        if (c.want.starts_with("tool_failed:")) {
            ASSERT_FALSE(answer);
            EXPECT_TRUE(answer.error().starts_with(c.want)) << answer.error();
        } else {
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(testing::read_file((*answer)["path"].get<std::string>()), c.want);
        }
    }
}

TEST(ImageCommand, Failures)
{
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::string want; // the error text, or its start when it ends in "…"
    };
    std::string const echo = R"({"error":"bad key sk-secret-credential"})";
    // An answer that cannot be read as JSON carries the prefix "tool_failed:" once. One that reads
    // well but yields no usable image carries it twice and ends with the body, and a failed
    // download keeps its network error behind a single prefix.
    Case const cases[] = {
        { "401 gives the body", 401, R"({"error":"unauthorized"})", R"(tool_failed:{"error":"unauthorized"})" },
        { "502 gives the body", 502, "<html>Bad Gateway</html>", "tool_failed:<html>Bad Gateway</html>" },
        { "an echoed credential is masked", 400, echo, R"(tool_failed:{"error":"bad key [redacted]"})" },
        { "no JSON", 200, "upstream says no", "tool_failed:invalid image json: …" },
        { "no image", 200, R"({"data":[]})",
            R"(tool_failed:tool_failed:image response missing url/base64; body={"data":[]})" },
        { "bad base64", 200, base64_answer("@@@@"),
            "tool_failed:tool_failed:invalid image base64: Invalid symbol or padding; body=" + base64_answer("@@@@") },
        { "empty image", 200, base64_answer(""),
            "tool_failed:tool_failed:image response was empty; body=" + base64_answer("") },
        { "download refused", 200, R"({"data":[{"url":"DOWNLOAD"}]})",
            "tool_failed:network_error:HTTP status 404 for url (…" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGateway gateway;
        auto body = c.body;
        // Nothing is scripted for /missing.png, so the gateway itself answers the download with
        // 404.
        if (auto at = body.find("DOWNLOAD"); at != std::string::npos)
            body.replace(at, 8, gateway.origin() + "/missing.png");
        gateway.answer("POST", std::string(images_path), c.status, body);
        GatewayFixture fixture(gateway.settings_text());
        auto answer = fixture.invoke("generate_image_asset", image_request());
        ASSERT_FALSE(answer);
        if (c.want.ends_with("…"))
            EXPECT_TRUE(answer.error().starts_with(c.want.substr(0, c.want.size() - 3))) << answer.error();
        else
            EXPECT_EQ(answer.error(), c.want);
        auto lines = fixture.log_lines();
        // The response is logged even when it is a refusal, and no "image.asset.localized" may
        // follow, since nothing was stored.
        EXPECT_EQ(testing::events_of(lines),
            (std::vector<std::string> { "image.asset.request", "image.asset.response", "command.failed" }));
        EXPECT_EQ(testing::event_data(lines, "image.asset.response")["status"], c.status);
        EXPECT_EQ(fixture.log_text().find(credential), std::string::npos);
        // The directory may have been created before the failure, but then it must be empty: no
        // partial file stays behind.
        EXPECT_FALSE(std::filesystem::exists(fixture.data_dir() / "uploads" / "generated-images")
            && !std::filesystem::is_empty(fixture.data_dir() / "uploads" / "generated-images"));
    }
}

TEST(ImageCommand, FailedHugeAnswerIsCutInTheError)
{
    // A base64 answer that cannot be decoded must not travel whole to the page.
    FakeGateway gateway;
    // The only bad symbol comes after three million good ones, so the failure shows up at the very
    // end of the value.
    gateway.answer("POST", std::string(images_path), 200, base64_answer(std::string(3'000'000, 'A') + "!"));
    GatewayFixture fixture(gateway.settings_text());
    auto answer = fixture.invoke("generate_image_asset", image_request());
    ASSERT_FALSE(answer);
    // The error still quotes the answer, but only its beginning: under 2000 bytes out of some
    // three million.
    EXPECT_LT(answer.error().size(), 2000u);
    EXPECT_TRUE(answer.error().starts_with("tool_failed:tool_failed:invalid image base64:")) << answer.error().substr(0, 80);
}

TEST(ImageCommand, UnreachableGatewayIsANetworkError)
{
    // Stands in for a gateway that is down, so the connection fails before any HTTP answer exists.
    testing::RefusingPort refusing;
    GatewayFixture unreachable(testing::gateway_settings_text(refusing.origin()));
    auto answer = unreachable.invoke("generate_image_asset", image_request());
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("network_error:")) << answer.error();
    // With no answer there is no response event: the log goes straight from the request to the
    // failure.
    EXPECT_EQ(testing::events_of(unreachable.log_lines()), (std::vector<std::string> { "image.asset.request", "command.failed" }));
}

TEST(ImageCommand, ConcurrentGenerationsInOneMillisecondKeepTheirFiles)
{
    FakeGateway gateway;
    gateway.answer("POST", std::string(images_path), 200, base64_answer("iVBORw0KGgo="));
    // The clock stands still and the three answers hold the same bytes, so neither time nor
    // content can tell the files apart. The names have to differ for another reason, or one call
    // would overwrite another's file.
    GatewayFixture fixture(gateway.settings_text(),
        std::make_unique<platform::FixedClock>(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000000))));
    std::vector<std::future<CommandAnswer>> calls;
    // The async policy gives each call its own thread. The futures are destroyed before the
    // fixture and wait for their threads, so an early return from the test leaves no call running
    // on a dead fixture.
    for (int index = 0; index < 3; ++index)
        calls.push_back(std::async(std::launch::async, [&] { return fixture.invoke("generate_image_asset", image_request()); }));
    std::set<std::string> paths;
    for (auto& call : calls) {
        auto answer = call.get();
        ASSERT_TRUE(answer) << answer.error();
        paths.insert((*answer)["path"].get<std::string>());
    }
    // A set drops duplicates, so three entries mean three different paths.
    EXPECT_EQ(paths.size(), 3u);
    for (auto const& path : paths)
        EXPECT_EQ(testing::read_file(path), "\x89PNG\r\n\x1a\n");
}

TEST(ImageCommand, ArgumentsAreDecodedBeforeAnythingRuns)
{
    // No gateway is started here: the arguments must be refused before any request could be sent.
    GatewayFixture fixture("");
    auto missing = fixture.invoke("generate_image_asset", { { "request", { { "deviceId", "d" }, { "prompt", "p" } } } });
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
        "invalid args `request` for command `generate_image_asset`: missing field `accessKey`");
    // A request may also be given as an array with its fields in order, which is why the message
    // counts 3 elements against the 8 of the struct instead of naming a missing field.
    auto short_array = fixture.invoke("generate_image_asset", { { "request", { "k", "d", "p" } } });
    ASSERT_FALSE(short_array);
    EXPECT_TRUE(short_array.error().ends_with("invalid length 3, expected struct GenerateImageAssetRequest with 8 elements"))
        << short_array.error();
    // The wrong type sits one level down, inside "modelOverrides", so nested values are checked as
    // strictly as the outer ones.
    auto bad_override = fixture.invoke("generate_image_asset", image_request({ { "modelOverrides", { { "image", 5 } } } }));
    ASSERT_FALSE(bad_override);
    EXPECT_TRUE(bad_override.error().ends_with("invalid type: integer `5`, expected a string")) << bad_override.error();
    // Only the refusals reached the log: nothing of the command ran.
    for (auto const& event : testing::events_of(fixture.log_lines()))
        EXPECT_EQ(event, "command.failed");
}

}
