#include "base/text.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <nlohmann/json.hpp>

namespace tess {

namespace {

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

// Length of the valid UTF-8 sequence at the start of `text`, 0 when invalid.
std::size_t sequence_length(std::string_view text, char32_t* code_point)
{
    auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    }
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code_point = value;
    return length;
}

// Length of the last valid code point of `text` and the code point itself.
std::size_t last_sequence_length(std::string_view text, char32_t* code_point)
{
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        auto tail = text.substr(text.size() - length);
        if (sequence_length(tail, code_point) == length)
            return length;
    }
    return 0;
}

struct SequenceMatch {
    std::size_t expected; // the length the lead byte calls for; 0 when it leads none
    std::size_t matched; // the bytes from the lead on that fit a well-formed sequence
};

// Matches the start of `text` (a lead byte of 0x80 or above) against the
// well-formed byte ranges: no overlong forms, no surrogates, nothing past
// U+10FFFF. Only ranges are compared, nothing is decoded.
SequenceMatch match_sequence(std::string_view text)
{
    auto const lead = static_cast<unsigned char>(text[0]);
    std::size_t expected;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        expected = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        expected = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        expected = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return { 0, 1 };
    }
    std::size_t length = 1;
    while (length < expected && length < text.size()) {
        auto const byte = static_cast<unsigned char>(text[length]);
        if (byte < low || byte > high)
            break;
        low = 0x80, high = 0xBF;
        ++length;
    }
    return { expected, length };
}

// Length of the maximal prefix of an invalid sequence, which is replaced by
// one U+FFFD (as the WHATWG decoder does).
std::size_t invalid_prefix_length(std::string_view text)
{
    return match_sequence(text).matched;
}

}

std::string_view trim_start_white_space(std::string_view text)
{
    char32_t code_point;
    while (!text.empty()) {
        auto length = sequence_length(text, &code_point);
        if (length == 0 || !is_white_space(code_point))
            break;
        text.remove_prefix(length);
    }
    return text;
}

std::string_view trim_end_white_space(std::string_view text)
{
    char32_t code_point;
    while (!text.empty()) {
        auto length = last_sequence_length(text, &code_point);
        if (length == 0 || !is_white_space(code_point))
            break;
        text.remove_suffix(length);
    }
    return text;
}

std::string_view trim_white_space(std::string_view text)
{
    return trim_end_white_space(trim_start_white_space(text));
}

bool is_valid_utf8(std::string_view text)
{
    while (!text.empty()) {
        // Runs of ASCII, the bulk of most texts, go eight bytes at a time.
        std::uint64_t word;
        if (text.size() >= sizeof word) {
            std::memcpy(&word, text.data(), sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                text.remove_prefix(sizeof word);
                continue;
            }
        }
        auto const lead = static_cast<unsigned char>(text[0]);
        if (lead < 0x80) {
            text.remove_prefix(1);
            continue;
        }
        // Stored snapshots are megabytes of Chinese: three bytes whose lead
        // (not E0 or ED) takes any two continuation bytes, checked at once.
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && text.size() >= 3
            && (static_cast<unsigned char>(text[1]) & 0xC0) == 0x80 && (static_cast<unsigned char>(text[2]) & 0xC0) == 0x80) {
            text.remove_prefix(3);
            continue;
        }
        // Other sequences by ranges only, no decoding.
        auto const match = match_sequence(text);
        if (match.matched != match.expected)
            return false;
        text.remove_prefix(match.matched);
    }
    return true;
}

std::string to_valid_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    char32_t code_point;
    while (!text.empty()) {
        auto length = sequence_length(text, &code_point);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(invalid_prefix_length(text));
            continue;
        }
        out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string replace_every(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        out.append(text.substr(0, at));
        out.append(to);
        text.remove_prefix(at + from.size());
    }
    out.append(text);
    return out;
}

std::size_t code_point_count(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

std::string_view take_code_points(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

namespace {

// Marks a binary value as JSON text ('J').
constexpr std::uint8_t json_text_subtype = 0x4a;

std::string dump_plain(nlohmann::json const& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool holds_json_text(nlohmann::json const& value)
{
    if (is_json_text_value(value))
        return true;
    if (!value.is_structured())
        return false;
    for (auto const& element : value) {
        if (holds_json_text(element))
            return true;
    }
    return false;
}

void write_json(nlohmann::json const& value, std::string& out)
{
    if (is_json_text_value(value)) {
        auto const& bytes = value.get_binary();
        out.append(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    } else if (!holds_json_text(value)) {
        out += dump_plain(value);
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto const& [key, member] : value.items()) {
            if (!std::exchange(first, false))
                out += ',';
            out += dump_plain(key);
            out += ':';
            write_json(member, out);
        }
        out += '}';
    } else {
        out += '[';
        bool first = true;
        for (auto const& element : value) {
            if (!std::exchange(first, false))
                out += ',';
            write_json(element, out);
        }
        out += ']';
    }
}

}

std::string dump_json(nlohmann::json const& value)
{
    if (!holds_json_text(value))
        return dump_plain(value);
    std::string out;
    write_json(value, out);
    return out;
}

void append_json(nlohmann::json const& value, std::string& out)
{
    if (holds_json_text(value))
        write_json(value, out);
    else
        out += dump_plain(value);
}

nlohmann::json json_text_value(std::string_view text)
{
    // Copied as bytes in one block: from char iterators they are copied one
    // at a time, which measured as a fifth of a large list's time.
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(text.data());
    return nlohmann::json::binary(std::vector<std::uint8_t>(bytes, bytes + text.size()), json_text_subtype);
}

nlohmann::json json_text_value(std::vector<std::uint8_t>&& text)
{
    return nlohmann::json::binary(std::move(text), json_text_subtype);
}

bool is_json_text_value(nlohmann::json const& value)
{
    return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == json_text_subtype;
}

nlohmann::json ordered_value(nlohmann::ordered_json const& record)
{
    return json_text_value(record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::string_view without_trailing_slashes(std::string_view text)
{
    while (text.ends_with('/'))
        text.remove_suffix(1);
    return text;
}

}
