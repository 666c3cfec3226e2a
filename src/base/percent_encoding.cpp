/*
 * Escapes and decodes byte by byte in a single pass, with no notion of UTF-8 or of a URL's parts.
 * Encoding asks a predicate about each byte. The two decoders share hex_value and differ in what a
 * malformed escape does: one gives up, the other copies it.
 */
#include "base/percent_encoding.hpp"

namespace tess {

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool is_unreserved_but_dot(unsigned char c)
{
    return c != '.' && is_unreserved(c);
}

}

bool is_unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
        || c == '~';
}

std::string percent_encode(std::string_view text, bool (*keep)(unsigned char))
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that c >> 4 stays within 0 to 15; a negative char would index before the table.
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string percent_encode_component(std::string_view text)
{
    // "." and ".." would be taken as dot segments, so their dots are escaped.
    bool only_dots = text.find_first_not_of('.') == std::string_view::npos;
    // ".." becomes "%2E%2E", while "a.b" keeps its dot. Empty text also counts as only dots and
    // stays empty.
    return percent_encode(text, only_dots ? is_unreserved_but_dot : is_unreserved);
}

std::optional<std::string> percent_decode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // Two digits must follow: "%4" has size 2, so 0 + 2 >= 2 refuses it.
        if (index + 2 >= text.size())
            return std::nullopt;
        int high = hex_value(text[index + 1]);
        int low = hex_value(text[index + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        // The loop's own step passes the third byte. Decoded text is not scanned again: "%2541"
        // gives "%41", not "A".
        index += 2;
    }
    return decoded;
}

std::string percent_decode_lenient(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '%' && index + 2 < text.size()) {
            int high = hex_value(text[index + 1]);
            int low = hex_value(text[index + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                index += 2;
                continue;
            }
        }
        // Only this one byte is copied and the scan resumes right after it, so "%%41" gives "%A".
        decoded += text[index];
    }
    return decoded;
}

}
