#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/desktop_tool_error.hpp"
#include "base/unique_fd.hpp"

namespace tess {

// A body sent from an open file, its first `length` bytes read in blocks as
// they go out, so that a large file is never held in memory.
struct FileBody {
    std::shared_ptr<UniqueFd const> file;
    std::uint64_t length { 0 };
};

// The body's next block from `offset` (below its length), read into `block`:
// the bytes read, at least one, or the failure, also when the file ends
// before the body's length.
Result<std::string_view> read_block(FileBody const&, std::uint64_t offset, std::span<char> block);

// An answer of one of the shell's own protocols, independent of the web view
// or server that carries it.
struct HttpResponse {
    int status { 200 };
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sent in place of `body` when set.
    std::optional<FileBody> file_body {};

    // The first header of that name (compared without case), if any.
    std::optional<std::string_view> header(std::string_view name) const;
};

}
