/*
 * Parses a Range header into absolute, inclusive byte positions and merges them for answering.
 * resolve_byte_ranges splits the list at commas and resolve_one clamps each item to the file's
 * size. One bad item refuses the whole header, so a caller never sees a partial list.
 */
#include "shell/byte_ranges.hpp"

#include <algorithm>
#include <charconv>

#include "base/text.hpp"

namespace tess {

namespace {

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> parse_position(std::string_view digits)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars accepts no sign or leading blank for an unsigned value and reports overflow; the
    // end test refuses trailing text such as "12x".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<ByteRange> resolve_one(std::string_view range_text, std::uint64_t size)
{
    auto dash = range_text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    auto first_text = range_text.substr(0, dash);
    auto last_text = range_text.substr(dash + 1);
    if (first_text.empty()) {
        // "-n": the last n bytes.
        auto suffix = parse_position(last_text);
        if (!suffix || *suffix == 0 || size == 0)
            return std::nullopt;
        // With size 100, "-30" gives 70-99, and "-500" is held to the whole file, 0-99.
        return ByteRange { size - std::min(*suffix, size), size - 1 };
    }
    auto first = parse_position(first_text);
    // An empty file refuses every start position here, which also keeps size - 1 below from
    // wrapping.
    if (!first || *first >= size)
        return std::nullopt;
    if (last_text.empty())
        return ByteRange { *first, size - 1 };
    auto last = parse_position(last_text);
    if (!last || *last < *first)
        return std::nullopt;
    return ByteRange { *first, std::min(*last, size - 1) };
}

}

std::optional<std::vector<ByteRange>> resolve_byte_ranges(std::string_view header, std::uint64_t size)
{
    header = trim_blanks(header);
    constexpr std::string_view unit = "bytes=";
    if (header.size() < unit.size() || ascii_lower(header.substr(0, unit.size())) != unit)
        return std::nullopt;
    header.remove_prefix(unit.size());
    std::vector<ByteRange> ranges;
    while (true) {
        auto comma = header.find(',');
        // Without a comma, substr takes the rest of the header. An empty item, as after a trailing
        // comma, has no dash and fails.
        auto range = resolve_one(trim_blanks(header.substr(0, comma)), size);
        if (!range)
            return std::nullopt;
        ranges.push_back(*range);
        if (comma == std::string_view::npos)
            return ranges;
        header.remove_prefix(comma + 1);
    }
}

std::vector<ByteRange> merge_byte_ranges(std::vector<ByteRange> ranges)
{
    std::ranges::sort(ranges, {}, &ByteRange::first);
    std::vector<ByteRange> merged;
    for (auto const& range : ranges) {
        // The + 1 joins neighbours: 0-4 and 5-9 become 0-9. The larger end is kept because a later
        // range may lie wholly within the earlier one.
        if (!merged.empty() && range.first <= merged.back().last + 1)
            merged.back().last = std::max(merged.back().last, range.last);
        else
            merged.push_back(range);
    }
    return merged;
}

}
