/*
 * Reads one character at a given position, either a JSON escape or a single raw byte, and reports
 * the bytes consumed and the UTF-8 they stand for. A caller walks a text by adding length() to its
 * position each time.
 */
#include "base/escaped_character.hpp"

#include <optional>

namespace tess {

namespace {

// Reads exactly six bytes, a backslash, 'u' and four hex digits of either case. The size check
// also covers a position past the end, which the look for a second surrogate relies on.
std::optional<char32_t> hex_unit(std::string_view text, std::size_t position)
{
    if (position + 6 > text.size() || text[position] != '\\' || text[position + 1] != 'u')
        return std::nullopt;
    char32_t value = 0;
    for (auto c : text.substr(position + 2, 4)) {
        int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                         : -1;
        if (digit < 0)
            return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: "002f" ends as 2 * 16 + 15 = 47, the
        // slash.
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Zero means that no two-byte escape matches; no valid result is zero, so the caller can test it
// as a boolean.
char simple_escape(char c)
{
    switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
    }
}

}

EscapedCharacter EscapedCharacter::at(std::string_view text, std::size_t position)
{
    EscapedCharacter character;
    // Encodes the code point as UTF-8, while `length` counts the source bytes. U+00E9 takes the
    // two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
    auto put = [&](char32_t code_point, std::size_t length) {
        character.m_length = length;
        auto& bytes = character.m_bytes;
        if (code_point < 0x80) {
            bytes[0] = static_cast<char>(code_point);
            character.m_size = 1;
        } else if (code_point < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
            bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
            character.m_size = 2;
        } else if (code_point < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
            bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
            character.m_size = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
            bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (code_point & 0x3F));
            character.m_size = 4;
        }
        return character;
    };
    // A byte that starts no escape stands for itself, also within UTF-8.
    auto as_it_stands = [&] {
        character.m_bytes[0] = text[position];
        character.m_size = 1;
        return character;
    };
    // `position` must lie within the text, as it is read without a check. A backslash as the last
    // byte has nothing to escape.
    if (text[position] != '\\' || position + 1 == text.size())
        return as_it_stands();
    if (auto simple = simple_escape(text[position + 1]))
        return put(static_cast<unsigned char>(simple), 2);
    auto unit = hex_unit(text, position);
    // A low surrogate without a high one before it has no UTF-8 form, so only its backslash is
    // consumed and the next call starts at the 'u'.
    if (!unit || is_low_surrogate(*unit))
        return as_it_stands();
    if (!is_high_surrogate(*unit))
        return put(*unit, 6);
    auto low = hex_unit(text, position + 6);
    if (!low || !is_low_surrogate(*low))
        return as_it_stands();
    return put(0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), 12);
}

}
