/*
 * Turns a body of bytes into valid UTF-8 by the charset its content type names. decode_body takes
 * the lowercased label from charset_of, maps it to a converter name, and either checks the bytes
 * directly or runs them through iconv first. A missing or unknown charset is read as UTF-8.
 */
#include "base/body_text.hpp"

#include <cerrno>
#include <iconv.h>
#include <memory>

#include "base/text.hpp"

namespace tess {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

struct IconvCloser {
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};

// Labels as browsers read them: the Chinese legacy names all mean the
// GB18030 superset, and the Latin-1 names mean windows-1252.
std::string iconv_name(std::string const& label)
{
    if (label == "gb2312" || label == "gbk" || label == "x-gbk" || label == "gb18030" || label == "chinese"
        || label == "csgb2312" || label == "iso-ir-58")
        return "GB18030";
    if (label == "iso-8859-1" || label == "latin1" || label == "l1" || label == "us-ascii" || label == "ascii"
        || label == "iso8859-1" || label == "windows-1252" || label == "cp1252")
        return "WINDOWS-1252";
    if (label == "big5" || label == "big5-hkscs" || label == "x-x-big5")
        return "BIG5-HKSCS";
    // Other labels, the empty one included, pass through unchanged for decode_body to sort out.
    return label;
}

std::string decode_with_iconv(iconv_t converter, std::string_view body)
{
    std::string out;
    // A two-byte character often becomes three bytes of UTF-8, hence half as much again; a longer
    // result just makes the string grow.
    out.reserve(body.size() * 3 / 2 + 16);
    char* in = const_cast<char*>(body.data());
    std::size_t in_left = body.size();
    char buffer[16384];
    while (in_left > 0) {
        char* out_pointer = buffer;
        std::size_t out_left = sizeof buffer;
        std::size_t result = iconv(converter, &in, &in_left, &out_pointer, &out_left);
        out.append(buffer, sizeof buffer - out_left);
        if (result != static_cast<std::size_t>(-1))
            continue;
        // The buffer was full: its text is already appended and iconv has advanced in and in_left,
        // so the next pass resumes there.
        if (errno == E2BIG)
            continue;
        // EILSEQ or a truncated sequence at the end: replace one byte and go on.
        out.append(replacement_character);
        ++in;
        --in_left;
        // Returns the converter to its initial state, so the bad sequence does not affect the
        // bytes after it.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}

// Lowercases first, since iconv_name compares lowercase labels: text/html; Charset="GBK" gives
// gbk. Without a charset parameter the answer is empty.
std::string charset_of(std::string_view content_type)
{
    auto lower = ascii_lower(content_type);
    std::size_t position = 0;
    while ((position = lower.find(';', position)) != std::string::npos) {
        ++position;
        auto parameter = trim_white_space(std::string_view(lower).substr(position));
        if (!parameter.starts_with("charset="))
            continue;
        auto value = parameter.substr(8);
        value = value.substr(0, value.find(';'));
        value = trim_white_space(value);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(trim_white_space(value));
    }
    return {};
}

std::string decode_body(std::string_view body, std::string_view content_type)
{
    auto label = charset_of(content_type);
    auto name = iconv_name(label);
    if (name.empty() || name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8") {
        if (body.starts_with("\xEF\xBB\xBF"))
            body.remove_prefix(3);
        return to_valid_utf8(body);
    }
    iconv_t converter = iconv_open("UTF-8", name.c_str());
    // Checked before the unique_ptr takes the handle: the failure value is not null, so the closer
    // would run on it.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return to_valid_utf8(body);
    std::unique_ptr<void, IconvCloser> closer(converter);
    // iconv's own output is valid UTF-8; the check guards against a
    // converter that passes bytes through.
    return to_valid_utf8(decode_with_iconv(converter, body));
}

}
