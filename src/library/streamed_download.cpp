/*
 * Passes the body of a GET through a sink that counts, caps, samples and writes each chunk. Once
 * the transfer is over, a bad HTTP status is reported ahead of a failed write.
 */
#include "library/streamed_download.hpp"

#include <optional>

#include "base/desktop_tool_error.hpp"
#include "base/try.hpp"
#include "library/gateway_client.hpp"
#include "platform/http_client.hpp"

namespace tess {

Result<StreamedDownload> stream_into_file(platform::HttpClient const& client, std::string const& url, NewFile& file,
    std::uint64_t max_bytes, std::size_t keep_first_bytes)
{
    StreamedDownload download;
    std::optional<DesktopToolError> write_error;
    auto sink = [&](std::string_view chunk) {
        download.byte_count += chunk.size();
        // The chunk that crosses the cap is counted but not written: with a cap of 10 and two
        // chunks of 6, byte_count ends at 12 and the file holds 6.
        if (download.byte_count > max_bytes) {
            download.too_large = true;
            return false;
        }
        if (download.first_bytes.size() < keep_first_bytes)
            download.first_bytes.append(chunk.substr(0, keep_first_bytes - download.first_bytes.size()));
        auto written = file.write(chunk);
        if (!written) {
            write_error = written.error();
            return false;
        }
        return true;
    };
    download.response = TRY(client.send_streaming(get_request(url), sink));
    if (!download.response.is_success())
        return std::unexpected(DesktopToolError::network_error(
            "HTTP status " + std::to_string(download.response.status) + " for url (" + url + ")"));
    // The sink can answer only true or false, so the reason for a failed write travels in this
    // variable.
    if (write_error)
        return std::unexpected(*write_error);
    return download;
}

}
