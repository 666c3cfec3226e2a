#include "library/object_text.hpp"

#include <cstring>

#include "base/text.hpp"
#include "library/json_scan.hpp"
#include "library/store.hpp"
#include "platform/memory_advice.hpp"

namespace tess {

void ObjectText::add_key(std::string_view key)
{
    if (m_text.size() > 1)
        m_text += ',';
    m_text += dump_json(std::string(key));
    m_text += ':';
}

ObjectText& ObjectText::add(std::string_view key, nlohmann::json const& value)
{
    add_key(key);
    m_text += dump_json(value);
    return *this;
}

ObjectText& ObjectText::add_text(std::string_view key, std::string_view json_text)
{
    add_key(key);
    m_text += json_text;
    return *this;
}

nlohmann::json ObjectText::value() const
{
    return json_text_value(m_text + "}");
}

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A "\uD800"–"\uDFFF" escape: json_valid takes a lone one, nlohmann does not.
bool has_surrogate_escape(std::string_view text)
{
    for (auto at = text.find("\\u"); at != std::string_view::npos; at = text.find("\\u", at + 1)) {
        if (at + 3 < text.size() && (text[at + 2] == 'd' || text[at + 2] == 'D')
            && std::string_view("89abcdefABCDEF").find(text[at + 3]) != std::string_view::npos)
            return true;
    }
    return false;
}

// An exponent of three digits or more after a digit: json_valid takes 1e400,
// nlohmann refuses it as too large. Letters inside strings may match too,
// which only costs a parse.
bool has_large_exponent(std::string_view text)
{
    for (std::size_t at = 1; at < text.size(); ++at) {
        if ((text[at] != 'e' && text[at] != 'E') || !(is_digit(text[at - 1]) || text[at - 1] == '.'))
            continue;
        auto digits = at + 1;
        if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
            ++digits;
        if (digits + 2 < text.size() && is_digit(text[digits]) && is_digit(text[digits + 1]) && is_digit(text[digits + 2]))
            return true;
    }
    return false;
}

// Where SQLite's json_valid and nlohmann part ways: json_valid stops at a
// NUL byte, takes any bytes inside strings, lone surrogate escapes and
// numbers too large for a double.
bool sqlite_verdict_holds(std::string_view text)
{
    return std::memchr(text.data(), 0, text.size()) == nullptr && is_valid_utf8(text) && !has_surrogate_escape(text)
        && !has_large_exponent(text);
}

bool needs_escape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

}

void JsonTextBuffer::reserve(std::size_t size)
{
    m_bytes.reserve(size);
    // A list's text runs to megabytes, each page written once.
    platform::advise_huge_pages(m_bytes.data(), m_bytes.capacity());
}

JsonTextBuffer& JsonTextBuffer::operator+=(std::string_view text)
{
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(text.data());
    m_bytes.insert(m_bytes.end(), bytes, bytes + text.size());
    return *this;
}

JsonTextBuffer& JsonTextBuffer::operator+=(char c)
{
    m_bytes.push_back(static_cast<std::uint8_t>(c));
    return *this;
}

nlohmann::json JsonTextBuffer::take_value()
{
    return json_text_value(std::move(m_bytes));
}

std::string stored_json_text(std::string_view text)
{
    // nlohmann reads a NUL byte as the end of input; such a text is written
    // again from its value so nothing after the NUL is passed on.
    if (text.find('\0') != std::string_view::npos)
        return dump_json(db_json_to_value(text));
    if (!is_whole_json_value(text))
        return "{}";
    return std::string(text);
}

void append_stored_json_text(JsonTextBuffer& out, std::string_view text, bool valid_for_sqlite)
{
    if (valid_for_sqlite && sqlite_verdict_holds(text))
        out += text;
    else
        out += stored_json_text(text);
}

void append_json_string(JsonTextBuffer& out, std::string_view text)
{
    bool plain_ascii = true;
    for (unsigned char c : text) {
        if (c >= 0x80 || needs_escape(c)) {
            plain_ascii = false;
            break;
        }
    }
    if (!plain_ascii && !is_valid_utf8(text)) {
        // nlohmann's replacement of invalid sequences is the one to match.
        out += dump_json(std::string(text));
        return;
    }
    out += '"';
    if (plain_ascii) {
        out += text;
        out += '"';
        return;
    }
    static constexpr char hex[] = "0123456789abcdef";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (!needs_escape(byte)) {
            out += c;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    out += '"';
}

}
