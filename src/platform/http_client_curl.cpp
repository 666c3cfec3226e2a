/*
 * Runs HTTP requests through libcurl's easy interface, with a fresh handle for each one.
 * HttpClient::send gathers the body in memory through a sink of its own and leaves the work to
 * send_streaming, which checks the headers, sets up the handle and runs the transfer. While it
 * runs, libcurl calls on_header and on_body, which share a Transfer on the sender's stack. The
 * flags they leave there say why a callback stopped the transfer, as libcurl itself reports just a
 * write error. What the handle knows is copied into the response before the handle is freed.
 */
#include "platform/http_client.hpp"

#include <charconv>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <mutex>

#include "base/text.hpp"
#include "base/try.hpp"

namespace tess::embedded {
// The trusted roots, handed to libcurl as a memory blob when the options name no ca_file.
extern std::string_view const compiled_ca_bundle;
}

namespace tess::platform {

namespace {

// The deleters here need no null check: unique_ptr does not call its deleter for a null pointer.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileDeleter {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Has to run before the first curl_easy_init. The once_flag keeps clients built on several threads
// from initialising libcurl at the same time.
void global_init_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A CR or LF inside a header would end its line early and let the rest pass as a header of its
// own.
bool has_line_break(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Scheme, host and port, the parts a redirect may not change for a request
// that carries the credential; none when the URL does not parse.
std::optional<std::string> url_origin(CURLU* url)
{
    std::string origin;
    for (auto part : { CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT }) {
        char* text = nullptr;
        if (curl_url_get(url, part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK)
            return std::nullopt;
        origin += ascii_lower(text);
        origin += '|';
        curl_free(text);
    }
    return origin;
}

std::optional<std::string> url_origin(std::string const& url)
{
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    // Without flags libcurl guesses no scheme, so "example.com/x" counts as a URL that does not
    // parse.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return url_origin(parsed.get());
}

// The origin a Location header leads to, resolved against the URL that
// answered with it, as libcurl resolves it when it follows.
std::optional<std::string> redirect_origin(std::string_view location, char const* answered_url)
{
    std::unique_ptr<CURLU, UrlDeleter> target(curl_url());
    std::string location_text(location);
    if (!target || !answered_url || curl_url_set(target.get(), CURLUPART_URL, answered_url, 0) != CURLUE_OK
        || curl_url_set(target.get(), CURLUPART_URL, location_text.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE)
            != CURLUE_OK)
        return std::nullopt;
    return url_origin(target.get());
}

// What the C callbacks know of the running transfer. It owns neither the handle, the request nor
// the sink, and libcurl holds its address, so all of them must stay in place until
// curl_easy_perform returns.
struct Transfer {
    CURL* curl { nullptr };
    HttpRequest const* request { nullptr };
    BodySink const* sink { nullptr };
    HttpHeaders headers {};
    // Lets send_streaming treat the sink's own stop as a normal end rather than a failure.
    bool aborted_by_sink { false };
    // Set for a request that carries the credential: redirects stay here.
    std::optional<std::string> pinned_origin {};
    bool redirect_refused { false };
    long status { 0 };
};

// "HTTP/1.1 302 Found" gives 302: from_chars starts after the first space and stops at the first
// character that is no digit. A line without a number gives 0.
long status_of(std::string_view status_line)
{
    auto space = status_line.find(' ');
    long status = 0;
    if (space != std::string_view::npos)
        std::from_chars(status_line.data() + space + 1, status_line.data() + status_line.size(), status);
    return status;
}

// A redirect out of the pinned origin ends the transfer before
// libcurl follows it, so neither the body nor a header goes there (see decisions.md: credential-stays-home).
bool may_follow(Transfer const& transfer, std::string_view name, std::string_view value)
{
    // Only the Location of a 3xx answer can lead elsewhere; one sent with a 201, say, is not
    // followed and passes. The name arrives lower-cased from on_header.
    if (!transfer.pinned_origin || transfer.status < 300 || transfer.status > 399 || name != "location")
        return true;
    // At this point the effective URL is still the one that sent this header. The string belongs
    // to the handle and must not be freed.
    char* answered_url = nullptr;
    curl_easy_getinfo(transfer.curl, CURLINFO_EFFECTIVE_URL, &answered_url);
    return redirect_origin(value, answered_url) == transfer.pinned_origin;
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (!(*transfer->sink)(std::string_view(data, size * count))) {
        transfer->aborted_by_sink = true;
        // Any count other than the one received makes libcurl end the transfer with
        // CURLE_WRITE_ERROR.
        return 0;
    }
    return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or a 100 Continue) starts over.
        transfer->headers.clear();
        transfer->status = status_of(line);
        return size * count;
    }
    // 200 and 404 are final here, 100 and 302 are not, so on_headers does not fire for a hop on
    // the way.
    bool const is_final_response = transfer->status >= 200 && (transfer->status < 300 || transfer->status > 399);
    // The blank line that closes the header block reaches this callback too, which is when the
    // collected headers are complete.
    if (trim_white_space(line).empty() && is_final_response && transfer->request->on_headers)
        transfer->request->on_headers(transfer->status, transfer->headers);
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        auto name = ascii_lower(trim_white_space(line.substr(0, colon)));
        auto value = trim_white_space(line.substr(colon + 1));
        if (!may_follow(*transfer, name, value)) {
            transfer->redirect_refused = true;
            return 0;
        }
        transfer->headers.emplace_back(std::move(name), std::string(value));
    }
    return size * count;
}

void set_transfer_options(CURL* curl, HttpClientOptions const& options, Transfer& transfer)
{
    char const* protocols = options.https_only ? "https" : "http,https";
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // Keeps libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Limits the whole transfer, redirects and body included, not just the wait for a connection.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    // Bodies arrive decoded, so every limit counts decoded bytes.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // Without this block libcurl does not follow redirects, and a 3xx answer comes back as the
    // response itself.
    if (options.max_redirects > 0) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.max_redirects);
        // A redirect to another host never carries the credential (see
        // decisions.md: credential-stays-home).
        curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
}

std::unique_ptr<curl_slist, SlistDeleter> connect_to_list(HttpClientOptions const& options)
{
    std::unique_ptr<curl_slist, SlistDeleter> list;
    for (auto const& entry : options.connect_to)
        list.reset(curl_slist_append(list.release(), entry.c_str()));
    return list;
}

std::unique_ptr<curl_slist, SlistDeleter> header_list(HttpRequest const& request)
{
    std::unique_ptr<curl_slist, SlistDeleter> list;
    for (auto const& [name, value] : request.headers) {
        // "Name;" sends a header with an empty value; "Name:" would remove it.
        auto line = value.empty() ? name + ";" : name + ": " + value;
        list.reset(curl_slist_append(list.release(), line.c_str()));
    }
    // "Expect:" with no value removes the header libcurl may add by itself, so an upload does not
    // wait for a 100 Continue.
    if (!request.body_file.empty() || !request.body.empty() || request.method != "GET")
        list.reset(curl_slist_append(list.release(), "Expect:"));
    return list;
}

// The method and the body; a body file is streamed from the file answered,
// which must stay open until the transfer ends.
Result<std::unique_ptr<std::FILE, FileDeleter>> set_method_and_body(CURL* curl, HttpRequest const& request)
{
    std::unique_ptr<std::FILE, FileDeleter> body_file;
    // GET and HEAD send no body, even when the request has one set.
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        // Also tells libcurl to expect no body in the answer, whatever its Content-Length says.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (!request.body_file.empty()) {
        // The "e" closes the file on exec, so a child process does not inherit it.
        body_file.reset(std::fopen(request.body_file.c_str(), "rbe"));
        if (!body_file)
            return std::unexpected(DesktopToolError::io_error_from_errno(errno));
        std::error_code error;
        auto size = std::filesystem::file_size(request.body_file, error);
        if (error)
            return std::unexpected(DesktopToolError::io_error(os_error_text(error.value())));
        // An upload is a PUT by default, hence the request's own method below. No read callback is
        // set, so libcurl reads the FILE itself.
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READDATA, body_file.get());
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else {
        // libcurl keeps this pointer without copying the bytes, so the request must outlive the
        // transfer. The explicit size lets the body contain NUL bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    return body_file;
}

DesktopToolError transfer_failure(CURL* curl, HttpRequest const& request, CURLcode code, char const* error_buffer,
    std::string* body_failure_url)
{
    // The buffer holds libcurl's detailed text for this transfer when it wrote one; otherwise the
    // general text for the code serves.
    std::string message = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    if (body_failure_url) {
        // A redirect's status stays when its target cannot be reached, so
        // only another status means the final response had arrived.
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char* reached = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &reached);
        // A 200 whose body breaks off sets the address. A 302 whose target refuses the connection
        // does not, nor does status 0, where no answer came at all.
        if (status != 0 && (status < 300 || status >= 400) && reached)
            *body_failure_url = reached;
    }
    return DesktopToolError::network_error("error sending request for url (" + request.url + "): " + message);
}

// Empties the transfer's headers by moving them out, so it comes last. The body stays empty for
// send to fill.
HttpResponse finished_response(CURL* curl, HttpRequest const& request, Transfer& transfer)
{
    HttpResponse response;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    char* effective_url = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective_url);
    response.effective_url = effective_url ? effective_url : request.url;
    response.headers = std::move(transfer.headers);
    return response;
}

}

std::optional<std::string> HttpResponse::header(std::string_view lower_case_name) const
{
    // Compares exactly, which works because on_header stored the names in lower case. With
    // duplicates the first one wins.
    for (auto const& [name, value] : headers) {
        if (name == lower_case_name)
            return value;
    }
    return std::nullopt;
}

std::string HttpResponse::content_type() const
{
    return header("content-type").value_or("");
}

DesktopToolError body_too_large(std::uint64_t max_bytes)
{
    return DesktopToolError::network_error("response body is larger than " + std::to_string(max_bytes) + " bytes");
}

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options))
{
    global_init_once();
}

Result<HttpResponse> HttpClient::send(HttpRequest const& request, std::string* body_failure_url) const
{
    std::string body;
    bool too_large = false;
    BodySink sink = [&](std::string_view chunk) {
        // The limit itself is still allowed: with a limit of 10 and 8 bytes held, a chunk of 2
        // fits, while one of 3 is dropped whole and ends the transfer.
        if (m_options.max_body_bytes != 0 && body.size() + chunk.size() > m_options.max_body_bytes) {
            too_large = true;
            return false;
        }
        body.append(chunk);
        return true;
    };
    auto response = send_streaming(request, sink, body_failure_url);
    // A stop by the sink still comes back as a response, so the flag, not the result, tells that
    // the body was too large.
    if (too_large && response && body_failure_url)
        *body_failure_url = response->effective_url;
    if (too_large)
        return std::unexpected(body_too_large(m_options.max_body_bytes));
    if (!response)
        return response;
    response->body = std::move(body);
    return response;
}

Result<HttpResponse> HttpClient::send_streaming(
    HttpRequest const& request, BodySink const& sink, std::string* body_failure_url) const
{
    for (auto const& [name, value] : request.headers) {
        if (has_line_break(name) || has_line_break(value))
            return std::unexpected(DesktopToolError::network_error("header " + name + " contains a line break"));
    }

    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    // Also where a process without libcurl ends up, since curl_easy_init then gives null.
    if (!handle)
        return std::unexpected(DesktopToolError::network_error("cannot create an HTTP client"));
    CURL* curl = handle.get();

    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    Transfer transfer { .curl = curl, .request = &request, .sink = &sink };
    // A URL that does not parse pins the empty origin, which no redirect has.
    if (request.carries_credential && m_options.max_redirects > 0)
        transfer.pinned_origin = url_origin(request.url).value_or("");
    set_transfer_options(curl, m_options, transfer);

    // CURL_BLOB_NOCOPY makes libcurl read the bundle in place, so its bytes must stay valid
    // throughout the transfer.
    curl_blob ca_blob {
        const_cast<char*>(embedded::compiled_ca_bundle.data()),
        embedded::compiled_ca_bundle.size(),
        CURL_BLOB_NOCOPY,
    };
    if (m_options.ca_file.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca_blob);
    else
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_options.ca_file.c_str());

    // libcurl does not copy the lists. They, and the body file below, stay in locals so that they
    // live until the transfer is over.
    auto connect_to = connect_to_list(m_options);
    if (connect_to)
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect_to.get());
    auto headers = header_list(request);
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    auto body_file = TRY(set_method_and_body(curl, request));

    CURLcode code = curl_easy_perform(curl);
    // Checked before the code, because a refusal also arrives as CURLE_WRITE_ERROR and would
    // otherwise get a message that hides the reason.
    if (transfer.redirect_refused)
        return std::unexpected(DesktopToolError::network_error(
            "error sending request for url (" + request.url + "): redirect to another origin refused"));
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.aborted_by_sink))
        return std::unexpected(transfer_failure(curl, request, code, error_buffer, body_failure_url));
    return finished_response(curl, request, transfer);
}

}
