/*
 * Turns an encoded path and an optional Range header into an HTTP answer for a local file. The
 * path is decoded, tested against the two roots by AssetScope, opened, and checked again on the
 * open descriptor before any content is sent. Without a range the descriptor itself becomes the
 * body; with one, the bytes are read into memory, which is why the range and part caps apply
 * there. Refusals carry only a status and the origin header, while an unusable range also reports
 * the file's type and size.
 */
#include "shell/asset_protocol.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_kind.hpp"
#include "base/mime_type.hpp"
#include "base/percent_encoding.hpp"
#include "base/random_token.hpp"
#include "base/unique_fd.hpp"
#include "shell/byte_ranges.hpp"

namespace tess {

namespace {

namespace fs = std::filesystem;

// Component-wise, so "/data/uploads-old" is not inside "/data/uploads".
bool is_inside(fs::path const& path, fs::path const& root)
{
    // The root must be used up with at least one path component left over, so
    // "/data/uploads/a.png" is inside "/data/uploads" but the root itself is not.
    auto [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end() && path_at != path.end();
}

std::optional<fs::path> canonical(fs::path const& path, int& error)
{
    // Given a null buffer, realpath allocates the result with malloc, hence the free deleter. It
    // fails when a component does not exist, and errno is saved at once so that check can tell the
    // causes apart.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), std::free);
    if (!resolved) {
        error = errno;
        return std::nullopt;
    }
    return fs::path(resolved.get());
}

// "asset://localhost/%2Fhome%2Fx" decodes to "//home/x": one path, many slashes.
std::optional<fs::path> decode_path(std::string_view encoded_path)
{
    auto decoded = percent_decode(encoded_path);
    // A NUL would end the path early once it is passed on as a C string, so the file opened would
    // differ from the path checked.
    if (!decoded || decoded->empty() || decoded->front() != '/' || decoded->find('\0') != std::string::npos)
        return std::nullopt;
    fs::path path(*decoded);
    // Must come before the normalising below, which would fold "/data/uploads/../x" into "/data/x"
    // and leave no ".." to refuse.
    for (auto const& component : path) {
        if (component == "..")
            return std::nullopt;
    }
    return path.lexically_normal();
}

bool read_at(int fd, std::uint64_t offset, std::uint64_t length, std::string& into)
{
    auto start = into.size();
    into.resize(start + length);
    std::uint64_t done = 0;
    // pread may return fewer bytes than asked, so reading goes on from what is done. A result of 0
    // means the file ended before the expected length and counts as failure; `into` then keeps its
    // enlarged size.
    while (done < length) {
        ssize_t got = ::pread(fd, into.data() + start + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

HttpResponse bare(int status, std::string_view origin)
{
    return { status, { { "Access-Control-Allow-Origin", std::string(origin) } }, {} };
}

std::string content_range(ByteRange const& range, std::uint64_t size)
{
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size);
}

// Overlapping and adjacent ranges become one part, and the parts together are
// held to what one range answer may carry, so that a long list over a large
// file cannot build an answer of many times its size.
std::vector<ByteRange> answered_parts(std::vector<ByteRange> ranges)
{
    // The list must not be empty, since front() and back() are used below; resolve_byte_ranges
    // yields at least one range whenever it succeeds.
    auto parts = merge_byte_ranges(std::move(ranges));
    std::uint64_t total = 0;
    for (auto const& part : parts)
        total += part.length();
    if (parts.size() <= asset_part_cap && total <= asset_range_cap)
        return parts;
    // Merged parts are sorted and disjoint, so the first start and the last end span them all. The
    // span may exceed the byte cap; serve_asset then cuts it like any single range.
    return { ByteRange { parts.front().first, parts.back().last } };
}

}

AssetScope::AssetScope(fs::path const& data_dir)
    : m_roots { data_dir / "uploads", data_dir / "video-tools" }
{
}

AssetScope::Verdict AssetScope::check(fs::path const& path, fs::path& resolved) const
{
    // Tested on the text alone first, so a path outside the roots gets the same verdict whether or
    // not it exists.
    auto inside_lexically = std::ranges::any_of(m_roots, [&](auto const& root) { return is_inside(path, root); });
    if (!inside_lexically)
        return Verdict::OutOfScope;
    int error = 0;
    auto real = canonical(path, error);
    if (!real)
        return error == ENOENT || error == ENOTDIR ? Verdict::Missing : Verdict::OutOfScope;
    // Roots are resolved on each call because they may lie behind symbolic links themselves or be
    // created later. One that cannot be resolved is skipped.
    for (auto const& root : m_roots) {
        int root_error = 0;
        auto real_root = canonical(root, root_error);
        if (real_root && is_inside(*real, *real_root)) {
            resolved = *real;
            return Verdict::InScope;
        }
    }
    return Verdict::OutOfScope;
}

HttpResponse serve_asset(AssetScope const& scope, std::string_view encoded_path, std::optional<std::string_view> range,
    std::string_view origin)
{
    auto path = decode_path(encoded_path);
    if (!path)
        return bare(403, origin);
    fs::path resolved;
    switch (scope.check(*path, resolved)) {
    case AssetScope::Verdict::OutOfScope:
        return bare(403, origin);
    case AssetScope::Verdict::Missing:
        return bare(404, origin);
    case AssetScope::Verdict::InScope:
        break;
    }
    // O_NONBLOCK keeps the open from waiting for a writer if the path names a FIFO; the file kind
    // is only checked afterwards.
    UniqueFd file(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.is_open())
        return bare(errno == ENOENT ? 404 : 403, origin);
    int fd = file.get();
    struct stat info;
    // Asked of the descriptor, not the path, so the answer concerns the very file that will be
    // read even if the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !is_regular_file_with_one_name(info))
        return bare(403, origin);
    auto size = static_cast<std::uint64_t>(info.st_size);

    std::string head;
    read_at(fd, 0, std::min<std::uint64_t>(size, 64), head);
    std::string type(mime_type(resolved.filename().string(), head));

    HttpResponse response = bare(200, origin);
    if (!range) {
        // Ownership of the descriptor moves into the response, which keeps it open for as long as
        // a copy of the body exists. Nothing is read into memory here.
        response.file_body = FileBody { std::make_shared<UniqueFd const>(std::move(file)), size };
        response.headers.emplace_back("Content-Type", type);
        response.headers.emplace_back("Content-Length", std::to_string(size));
        return response;
    }
    auto ranges = resolve_byte_ranges(*range, size);
    if (!ranges) {
        response.status = 416;
        response.headers.emplace_back("Content-Type", type);
        response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return response;
    }
    response.status = 206;
    response.headers.emplace_back("Accept-Ranges", "bytes");
    response.headers.emplace_back("Access-Control-Expose-Headers", "content-range");
    auto parts = answered_parts(std::move(*ranges));
    if (parts.size() == 1) {
        auto part = parts.front();
        // For "bytes=0-" on a file of 5,000,000 bytes, last drops from 4,999,999 to 1,023,999.
        // Content-Range then tells the player where to resume.
        part.last = std::min(part.last, part.first + asset_range_cap - 1);
        if (!read_at(fd, part.first, part.length(), response.body))
            return bare(403, origin);
        response.headers.emplace_back("Content-Type", type);
        response.headers.emplace_back("Content-Range", content_range(part, size));
        response.headers.emplace_back("Content-Length", std::to_string(part.length()));
        return response;
    }
    auto boundary = random_hex_token(32);
    // Each part carries its own type and range, so the outer headers name only the multipart type
    // and the length of the whole body, framing included.
    for (auto const& part : parts) {
        response.body += "--" + boundary + "\r\nContent-Type: " + type + "\r\nContent-Range: " + content_range(part, size) + "\r\n\r\n";
        if (!read_at(fd, part.first, part.length(), response.body))
            return bare(403, origin);
        response.body += "\r\n";
    }
    response.body += "--" + boundary + "--\r\n";
    response.headers.emplace_back("Content-Type", "multipart/byteranges; boundary=" + boundary);
    response.headers.emplace_back("Content-Length", std::to_string(response.body.size()));
    return response;
}

}
