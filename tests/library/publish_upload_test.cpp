/*
 * Runs `upload_asset_to_r2` against a loopback server that plays both the gateway and the object
 * storage, and checks what is sent, answered and logged. A successful upload takes three requests
 * in order: presign at the gateway, PUT of the bytes to the returned URL, and complete at the
 * gateway. Each test sets the three replies, invokes the command on a cached file and then reads
 * the recorded requests or the event log. Much of the checking is about absence: keys, signatures
 * and signed headers must not turn up in errors or in the log, and local refusals must send
 * nothing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "library/publish_upload.hpp"
#include "support/loopback_server.hpp"
#include "support/test_context.hpp"

namespace tess {

using testing::TestContext;

namespace {

// One request as the server received it. `path` holds no query string, so the signature in the
// upload URL is not part of it.
struct Seen {
    std::string method, path, body;
    httplib::Headers headers;
};

// The default status makes `{}` a 200 with an empty body, which the case tables use for replies
// that don't matter.
struct Reply {
    int status { 200 };
    std::string body;
};

// Stands in for the gateway's presign and complete calls and for the
// object storage that takes the PUT.
class FakeStorage {
public:
    // The handlers are registered before `start()`, and the server starts in the constructor's
    // body, when the mutex and the replies that the handlers use already exist.
    FakeStorage()
    {
        m_server.server().Post("/v1/tessellarium/api/uploads/presign", [this](auto const& request, auto& response) {
            answer(request, response, m_presign);
        });
        m_server.server().Post("/v1/tessellarium/api/uploads/complete", [this](auto const& request, auto& response) {
            answer(request, response, m_complete);
        });
        m_server.server().Put("/bucket/object.png", [this](auto const& request, auto& response) {
            answer(request, response, m_put);
        });
        m_server.start();
    }

    std::string origin() const { return m_server.origin(); }
    // The base ends in a slash, yet the routes above expect a single one before "api", so the
    // command has to join the two without doubling it.
    std::string settings() const { return "RELAYDOCK_API_BASE=" + origin() + "/v1/tessellarium/\n"; }
    // The query carries a recognisable signature that tests search for in errors and logs. The
    // route for the PUT matches on the path alone, so the query doesn't get in its way.
    std::string upload_url() const { return origin() + "/bucket/object.png?X-Amz-Signature=sekrit-signature"; }

    // Replaces all three replies at once. Those left out go back to success, so nothing carries
    // over from an earlier case; the recorded requests stay until `forget()`.
    void set(Reply presign, Reply put = { 200, "" }, Reply complete = { 200, "{}" })
    {
        std::lock_guard lock(m_mutex);
        m_presign = std::move(presign);
        m_put = std::move(put);
        m_complete = std::move(complete);
    }
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    void forget()
    {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }

private:
    // Runs on the server's threads while the test thread may call `set()` or `seen()`, hence the
    // lock. The reply comes in by reference and is read only under that lock. The request is
    // recorded whatever the status, so refused calls count in `seen()` too.
    void answer(httplib::Request const& request, httplib::Response& response, Reply const& reply)
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back({ request.method, request.path, request.body, request.headers });
        response.status = reply.status;
        response.set_content(reply.body, "application/json");
    }

    testing::LoopbackServer m_server;
    mutable std::mutex m_mutex;
    Reply m_presign, m_put, m_complete;
    std::vector<Seen> m_seen;
};

// Writes the file straight into the uploads cache, creating the directory if needed. Some tests
// rely on that directory existing after the first call.
std::filesystem::path cached_file(TestContext const& test, std::string const& name, std::string_view bytes)
{
    auto path = test.data_dir() / "uploads" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// `extra` is merged last, so it can add fields or replace one of the three defaults.
nlohmann::json request_for(std::string const& path, nlohmann::json extra = nlohmann::json::object())
{
    nlohmann::json request = { { "accessKey", "credential-123" }, { "deviceId", "ts-desktop-device" }, { "path", path } };
    request.update(extra);
    return { { "request", request } };
}

std::string header(Seen const& seen, std::string const& name)
{
    auto found = seen.headers.find(name);
    return found == seen.headers.end() ? "<none>" : found->second;
}

}

TEST(PublishUpload, PresignPutCompleteAndRedactedLog)
{
    FakeStorage storage;
    TestContext test(storage.settings());
    auto file = cached_file(test, "upload-1777852800123.png", "png");
    // The replies set up two special cases. The header `size` is a number rather than a string and
    // must not be sent, and the blank `publicUrl` in the complete reply must not replace the one
    // from presign.
    storage.set({ 200,
                    nlohmann::json { { "uploadUrl", storage.upload_url() }, { "fileId", "file-1" },
                        { "publicUrl", "https://cdn.example.test/p.png" },
                        { "headers", { { "x-amz-acl", "public-read" }, { "X-Meta", "m" }, { "size", 5 } } } }
                        .dump() },
        { 200, "" }, { 200, R"({"publicUrl":"   "})" });

    // The path is a padded file URL and the filename is blank, so the command has to trim the
    // first and fall back to the cached file's own name for the second.
    auto uploaded = test.invoke("upload_asset_to_r2", request_for(" file://" + file.string() + " ", { { "filename", " " } }));
    ASSERT_TRUE(uploaded) << uploaded.error();
    EXPECT_EQ(*uploaded,
        (nlohmann::json { { "fileId", "file-1" }, { "mimeType", "image/png" }, { "objectKey", nullptr },
            { "publicUrl", "https://cdn.example.test/p.png" }, { "sizeBytes", 3 } }));

    auto seen = storage.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].path, "/v1/tessellarium/api/uploads/presign");
    // The MIME type was not given and comes from .png, "publish" is the default purpose, and 3 is
    // the length of "png". The keys appear in alphabetical order because the JSON library sorts
    // them.
    EXPECT_EQ(seen[0].body, R"({"filename":"upload-1777852800123.png","mimeType":"image/png","purpose":"publish","sizeBytes":3})");
    EXPECT_EQ(header(seen[0], "Authorization"), "Bearer credential-123");
    EXPECT_EQ(header(seen[0], "x-device-id"), "ts-desktop-device");
    EXPECT_EQ(header(seen[0], "Content-Type"), "application/json");

    EXPECT_EQ(seen[1].method, "PUT");
    EXPECT_EQ(seen[1].body, "png");
    EXPECT_EQ(header(seen[1], "x-amz-acl"), "public-read");
    EXPECT_EQ(header(seen[1], "X-Meta"), "m");
    EXPECT_EQ(header(seen[1], "size"), "<none>");
    EXPECT_EQ(header(seen[1], "Content-Type"), "image/png");
    // The key and the device id are meant for the gateway. The PUT goes to the URL that presign
    // returned and must carry neither.
    EXPECT_EQ(header(seen[1], "Authorization"), "<none>");
    EXPECT_EQ(header(seen[1], "x-device-id"), "<none>");

    EXPECT_EQ(seen[2].path, "/v1/tessellarium/api/uploads/complete");
    EXPECT_EQ(seen[2].body, R"({"fileId":"file-1"})");
    EXPECT_EQ(header(seen[2], "Authorization"), "Bearer credential-123");

    auto log = testing::read_file(test.data_dir() / "tessellarium-desktop.log");
    std::vector<std::string> events;
    std::istringstream lines(log);
    // The log holds one JSON object per line, so each line is parsed by itself.
    for (std::string line; std::getline(lines, line);)
        events.push_back(nlohmann::json::parse(line)["event"]);
    // The PUT has no event of its own, and complete logs only its response.
    EXPECT_EQ(events, (std::vector<std::string> { "publish.asset.presign.request", "publish.asset.presign.response",
                          "publish.asset.complete.response" }));
    EXPECT_NE(log.find(R"("sizeBytes":3)"), std::string::npos);
    EXPECT_NE(log.find(R"("status":200)"), std::string::npos);
    // The presign reply is logged as a string within the JSON line, hence the backslashes. The
    // header's name stays readable while its value is masked.
    EXPECT_NE(log.find(R"(\"x-amz-acl\":\"***\")"), std::string::npos) << log;
    // The upload signature, a signed header's value, the access key and the device id all took
    // part in this upload, so a leak of any of them would show here.
    for (auto secret : { "sekrit-signature", "public-read", "credential-123", "ts-desktop-device" })
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(PublishUpload, PresignContentTypeReplacesTheMediaType)
{
    FakeStorage storage;
    TestContext test(storage.settings());
    auto file = cached_file(test, "clip.mp4", "mp4");
    // An objectKey that is no string has to come back unchanged. The complete reply is not JSON
    // and presign gave no public URL, so the upload still succeeds, with an empty `publicUrl`.
    storage.set({ 200,
                    nlohmann::json { { "uploadUrl", storage.upload_url() }, { "fileId", "f" }, { "objectKey", { 1, 2 } },
                        { "headers", { { "CONTENT-TYPE", "video/x-test" } } } }
                        .dump() },
        { 200, "" }, { 200, "not json" });
    // The filename and the MIME type are padded, and the presign request below must carry them
    // trimmed.
    auto uploaded = test.invoke("upload_asset_to_r2",
        request_for(file.string(), { { "filename", " named.mp4 " }, { "mimeType", " video/mp4 " }, { "purpose", "cover" } }));
    ASSERT_TRUE(uploaded) << uploaded.error();
    EXPECT_EQ((*uploaded)["objectKey"], nlohmann::json({ 1, 2 }));
    EXPECT_EQ((*uploaded)["publicUrl"], "");
    auto seen = storage.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].body, R"({"filename":"named.mp4","mimeType":"video/mp4","purpose":"cover","sizeBytes":3})");
    // The headers are a multimap, so a second Content-Type would be kept beside the first and a
    // plain lookup could miss it. The count proves that the gateway's value replaced video/mp4
    // instead of joining it.
    EXPECT_EQ(seen[1].headers.count("Content-Type"), 1u);
    EXPECT_EQ(header(seen[1], "Content-Type"), "video/x-test");
}

TEST(PublishUpload, LocalChecksSendNothing)
{
    FakeStorage storage;
    TestContext test(storage.settings());
    // Comes first because it also creates the data and uploads directories, which the outside file
    // and the hard link below need.
    auto empty = cached_file(test, "empty.png", "");
    auto const outside = test.data_dir() / "outside.png";
    std::ofstream(outside) << "x";
    auto const hard_link = test.data_dir() / "uploads" / "hard.png";
    std::filesystem::create_hard_link(outside, hard_link);
    auto const missing = test.data_dir() / "uploads" / "gone.png";
    auto missing_asset = "asset://localhost/" + [&] {
        auto text = missing.string();
        // Ends because the replacement text contains no slash, so every pass leaves one fewer. The
        // result has the form of an asset URL with its path fully escaped.
        for (std::size_t at; (at = text.find('/')) != std::string::npos;)
            text.replace(at, 1, "%2F");
        return text;
    }();

    struct Case {
        std::string_view name;
        std::string path;
        nlohmann::json answer;
        std::string error;
    };
    // Only the lower-case https address is skipped with a success answer; the same address with an
    // upper-case scheme is refused as not local. The missing asset is reported with an extra
    // leading slash, since the slash after the host stays in front of the decoded one.
    Case const cases[] = {
        { "padded https is skipped", "  https://cdn.example.test/a.png ",
            { { "publicUrl", "https://cdn.example.test/a.png" }, { "skipped", true } }, "" },
        { "upper-case scheme", "HTTPS://cdn.example.test/a.png", nullptr, "tool_failed:publish asset path is not local" },
        { "data url", "data:image/png;base64,AA", nullptr, "tool_failed:publish asset path is not local" },
        { "relative path", "uploads/a.png", nullptr, "tool_failed:publish asset path is not local" },
        { "other scheme", "ftp://example.test/a.png", nullptr, "tool_failed:publish asset path is not local" },
        { "outside the cache", outside.string(), nullptr, "tool_failed:publish asset is outside Tessellarium cache" },
        // Regression: a hard link inside the cache published a file from outside.
        { "hard link to a file outside", hard_link.string(), nullptr,
            "tool_failed:publish asset is outside Tessellarium cache" },
        { "missing asset", missing_asset, nullptr, "tool_failed:publish asset file not found: /" + missing.string() },
        { "empty file", empty.string(), nullptr, "tool_failed:publish asset is empty" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = test.invoke("upload_asset_to_r2", request_for(c.path));
        if (c.error.empty()) {
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(*answer, c.answer);
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), c.error);
        }
    }
    // Holds for the skipped address as well as for the refusals: none of these cases may contact
    // the gateway.
    EXPECT_TRUE(storage.seen().empty());
    // Only the refusals reached the log: no upload was logged.
    std::istringstream log(testing::read_file(test.data_dir() / "tessellarium-desktop.log"));
    for (std::string line; std::getline(log, line);)
        EXPECT_EQ(nlohmann::json::parse(line)["event"], "command.failed");
}

TEST(PublishUpload, KeyEchoedByTheGatewayIsMasked)
{
    // Regression: the gateway's echo of the key reached the error text and
    // the event log unmasked.
    FakeStorage storage;
    TestContext test(storage.settings());
    auto file = cached_file(test, "a.png", "png");
    auto const presigned = nlohmann::json { { "uploadUrl", storage.upload_url() }, { "fileId", "f" } };
    // A copy of a valid presign answer with the key added, so the upload succeeds and the echo can
    // leak only through the log.
    auto echoing = presigned;
    echoing["echo"] = "Bearer credential-123";
    struct Case {
        std::string_view name;
        Reply presign, complete;
        std::string error; // empty: success
        std::string logged_event;
    };
    // The key is echoed in refusals, in text that is no JSON and in successful answers, by presign
    // and by complete. In the first case {"error":"credential-123 expired"} must reach the caller
    // as {"error":"[redacted] expired"}, with the rest of the message intact.
    Case const cases[] = {
        { "presign refusal", { 401, R"({"error":"credential-123 expired"})" }, {},
            R"(tool_failed:{"error":"[redacted] expired"})", "publish.asset.presign.response" },
        { "presign answer that is no JSON", { 200, "key=credential-123" }, {},
            "tool_failed:invalid upload presign json: ", "publish.asset.presign.response" },
        { "presign success", { 200, echoing.dump() }, { 200, "{}" }, "", "publish.asset.presign.response" },
        { "complete refusal", { 200, presigned.dump() }, { 403, "credential-123 denied" }, "tool_failed:[redacted] denied",
            "publish.asset.complete.response" },
        { "complete success", { 200, presigned.dump() }, { 200, R"({"echo":"credential-123"})" }, "",
            "publish.asset.complete.response" },
    };
    auto const log = test.data_dir() / "tessellarium-desktop.log";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with no log, so the searches below can't be satisfied by lines of an
        // earlier case. Removing a file that doesn't exist is no error.
        std::filesystem::remove(log);
        storage.set(c.presign, { 200, "" }, c.complete.status ? c.complete : Reply { 200, "{}" });
        auto answer = test.invoke("upload_asset_to_r2", request_for(file.string()));
        if (c.error.empty()) {
            ASSERT_TRUE(answer) << answer.error();
        } else {
            ASSERT_FALSE(answer);
            // Only the start is compared, because the case with invalid JSON ends in details that
            // the table leaves open. The search for the key on the next line covers the rest of
            // the text.
            EXPECT_TRUE(answer.error().starts_with(c.error)) << answer.error();
            EXPECT_EQ(answer.error().find("credential-123"), std::string::npos) << answer.error();
        }
        auto text = testing::read_file(log);
        // The three checks belong together: the event must have been logged and the mask must be
        // present, otherwise the absence of the key would prove nothing.
        EXPECT_NE(text.find(c.logged_event), std::string::npos) << text;
        EXPECT_NE(text.find("[redacted]"), std::string::npos) << text;
        EXPECT_EQ(text.find("credential-123"), std::string::npos) << text;
    }
}

TEST(PublishUpload, GatewayAndStorageFailures)
{
    FakeStorage storage;
    TestContext test(storage.settings());
    testing::RefusingPort refusing;
    // This URL has no query and points to a port other than the fake storage's, so a PUT to it
    // doesn't appear in `seen()`.
    std::string const unreachable_url = refusing.origin() + "/bucket/object.png";
    auto file = cached_file(test, "a.png", "png");
    auto presign = [&](nlohmann::json extra) {
        nlohmann::json body = { { "uploadUrl", storage.upload_url() }, { "fileId", "f" }, { "publicUrl", "https://p" } };
        body.update(extra);
        return Reply { 200, body.dump() };
    };
    // 100,000 nested arrays inside an object, far above the 512 levels named in the expected
    // error, in a document that is otherwise valid JSON.
    std::string const deep = R"({"a":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    struct Case {
        std::string_view name;
        Reply presign, put, complete;
        std::string error; // empty: success
        // How many requests reach the fake server, which shows where the command stopped: 1 after
        // presign, 2 after the PUT, 3 when complete was called.
        std::size_t requests;
    };
    // Failures of presign or of the PUT end the command. Complete is milder: an error status fails
    // it, but a 200 with an unreadable or too deeply nested body keeps the URL from presign. With
    // both ids missing, uploadUrl is the one reported. An uploadUrl that is present but empty
    // passes that check and fails only when the request is sent.
    Case const cases[] = {
        { "presign 500 answers its body", { 500, "gateway down" }, {}, {}, "tool_failed:gateway down", 1 },
        { "presign not json", { 200, "<html>" }, {}, {}, "tool_failed:invalid upload presign json: ", 1 },
        { "presign without both ids reports uploadUrl", { 200, "{}" }, {}, {}, "tool_failed:upload presign missing uploadUrl", 1 },
        { "presign without fileId", { 200, R"({"uploadUrl":"http://x"})" }, {}, {}, "tool_failed:upload presign missing fileId", 1 },
        { "header value with a line break", presign({ { "headers", { { "x-a", "v\r\nInjected: 1" } } } }), {}, {},
            "network_error:header x-a is not allowed", 1 },
        { "header name that is no token", presign({ { "headers", { { "bad name", "v" } } } }), {}, {},
            "network_error:header bad name is not allowed", 1 },
        { "upload url of another protocol", presign({ { "uploadUrl", "file:///tmp/tess-put-target?sig=1" } }), {}, {},
            "network_error:", 1 },
        // Regression: a failed PUT to a URL without "?" or "#" hung the
        // command, redacting the same URL for ever.
        { "unreachable storage, url without a query", presign({ { "uploadUrl", unreachable_url } }), {}, {},
            "network_error:error sending request for url (" + unreachable_url + "): ", 1 },
        { "file url without a query", presign({ { "uploadUrl", "file:///tmp/tess-put-target" } }), {}, {},
            "network_error:error sending request for url (file:///tmp/tess-put-target): ", 1 },
        { "empty upload url", presign({ { "uploadUrl", "" } }), {}, {}, "network_error:error sending request for url (): ", 1 },
        { "storage refuses", presign(nlohmann::json::object()), { 403, "denied" }, {}, "tool_failed:r2 upload failed: status=403; body=denied", 2 },
        { "complete 500 answers its body", presign(nlohmann::json::object()), {}, { 502, "try later" }, "tool_failed:try later", 3 },
        { "complete not json keeps the presign url", presign(nlohmann::json::object()), {}, { 200, "ok" }, "", 3 },
        // Answers this deep ended the process when their log preview was redacted.
        { "presign nested too deep", { 200, deep }, {}, {}, "tool_failed:invalid upload presign json: nesting deeper than 512 levels", 1 },
        { "complete nested too deep keeps the presign url", presign(nlohmann::json::object()), {}, { 200, deep }, "", 3 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        storage.set(c.presign, c.put.status ? c.put : Reply { 200, "" }, c.complete.status ? c.complete : Reply { 200, "{}" });
        // Needed for the count below, as recorded requests would otherwise add up from case to
        // case.
        storage.forget();
        auto answer = test.invoke("upload_asset_to_r2", request_for(file.string()));
        if (c.error.empty()) {
            ASSERT_TRUE(answer) << answer.error();
            // Holds for each successful case because none of their complete replies carries a
            // usable public URL.
            EXPECT_EQ((*answer)["publicUrl"], "https://p");
        } else {
            ASSERT_FALSE(answer);
            // A prefix is compared since network and parser messages end in details that the table
            // leaves open. The two searches after it cover that open part: neither the storage
            // signature nor the query of the file URL may appear.
            EXPECT_TRUE(answer.error().starts_with(c.error)) << answer.error();
            EXPECT_EQ(answer.error().find("sekrit"), std::string::npos) << answer.error();
            EXPECT_EQ(answer.error().find("sig=1"), std::string::npos) << answer.error();
        }
        EXPECT_EQ(storage.seen().size(), c.requests);
    }
    // Two cases give a file URL as the upload target, and neither may lead to a write on disk. The
    // test doesn't remove this path beforehand, so a file left there by something else fails it
    // too.
    EXPECT_FALSE(std::filesystem::exists("/tmp/tess-put-target"));
}

TEST(PublishUpload, SignatureFieldsOfARefusedUploadStayOut)
{
    // Regression: storage's refusal repeated the signature and what was signed into the error and the log.
    FakeStorage storage;
    TestContext test(storage.settings());
    auto file = cached_file(test, "a.png", "png");
    auto const presign = Reply { 200, nlohmann::json { { "uploadUrl", storage.upload_url() }, { "fileId", "f" } }.dump() };
    // Five fields carry the signature, the signed text or the same data as hex bytes, and some
    // values span several lines. `Code` is the one field that must stay readable, as it tells why
    // the upload was refused.
    std::string const s3_refusal = "<Error><Code>SignatureDoesNotMatch</Code>"
                                   "<StringToSign>AWS4-HMAC-SHA256\nsigned-scope</StringToSign>"
                                   "<SignatureProvided>provided-signature</SignatureProvided>"
                                   "<StringToSignBytes>41 57 53 34</StringToSignBytes>"
                                   "<CanonicalRequest>PUT\n/bucket/object.png\ncanonical-query</CanonicalRequest>"
                                   "<CanonicalRequestBytes>50 55 54</CanonicalRequestBytes></Error>";
    struct Case {
        std::string_view name;
        std::string body, error;
    };
    // In the second case 10,000 characters push the closing tag beyond the part of the body that
    // is read. Masking must therefore not wait for a closing tag: the expected error ends right
    // after [redacted].
    Case const cases[] = {
        { "every field closed", s3_refusal,
            "tool_failed:r2 upload failed: status=403; body=<Error><Code>SignatureDoesNotMatch</Code>"
            "<StringToSign>[redacted]</StringToSign><SignatureProvided>[redacted]</SignatureProvided>"
            "<StringToSignBytes>[redacted]</StringToSignBytes><CanonicalRequest>[redacted]</CanonicalRequest>"
            "<CanonicalRequestBytes>[redacted]</CanonicalRequestBytes></Error>" },
        { "a field the read head cuts off",
            "<Error><CanonicalRequest>canonical-query " + std::string(10'000, 'x') + "</CanonicalRequest></Error>",
            "tool_failed:r2 upload failed: status=403; body=<Error><CanonicalRequest>[redacted]" },
    };
    auto const log = test.data_dir() / "tessellarium-desktop.log";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log);
        // Presign succeeds and the PUT is refused, so the body under test comes from storage and
        // not from the gateway.
        storage.set(presign, { 403, c.body });
        auto answer = test.invoke("upload_asset_to_r2", request_for(file.string()));
        ASSERT_FALSE(answer);
        // Compared in full, unlike the prefixes in the tests above, so that any text left behind a
        // masked field fails the case.
        EXPECT_EQ(answer.error(), c.error);
        auto text = testing::read_file(log);
        // Shows that the refusal was logged at all, without which the searches below would pass on
        // an empty log. They look for pieces of the raw values, including the hex forms, so a
        // partly masked field is noticed too.
        EXPECT_NE(text.find("command.failed"), std::string::npos) << text;
        for (auto secret : { "signed-scope", "provided-signature", "41 57", "canonical-query", "50 55" })
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
}

}
