#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tess {

struct ByteRange {
    std::uint64_t first;
    std::uint64_t last; // inclusive

    std::uint64_t length() const { return last - first + 1; }
    bool operator==(ByteRange const&) const = default;
};

// Resolves a Range header against a file of `size` bytes. A last position at
// or past the end means "to the end"; nullopt (answered 416) when the header
// is malformed, a range ends before it starts, or a range starts at or past
// the end.
std::optional<std::vector<ByteRange>> resolve_byte_ranges(std::string_view header, std::uint64_t size);

// The same bytes as `ranges`, in ascending order, with overlapping and
// adjacent ranges joined into one.
std::vector<ByteRange> merge_byte_ranges(std::vector<ByteRange> ranges);

}
