/*
 * Answers whether a text is an http or https URL that names a host, and hands the text back
 * trimmed when it is. The check runs on a cleaned copy, from which scheme, slashes, user
 * information and port are cut in turn until only the host is left. A host in brackets is read as
 * IPv6; any other is percent-decoded, mapped to ASCII by ICU and only then tested for forbidden
 * bytes and as IPv4. The one state kept between calls is the ICU handle.
 */
#include "base/url_check.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <unicode/uidna.h>

#include "base/percent_encoding.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }


// Takes an unsigned byte so that values from 0x80 up are not read as negative and caught by the
// first test. The percent sign is listed because the name has been decoded by the time it gets
// here.
bool is_forbidden_domain_byte(unsigned char c)
{
    if (c <= 0x20 || c == 0x7F)
        return true;
    switch (c) {
    case '#': case '/': case ':': case '<': case '>': case '?': case '@': case '[': case '\\':
    case ']': case '^': case '|': case '%':
        return true;
    default:
        return false;
    }
}

// An IPv4 number part: decimal, 0x-hex or 0-octal. Nothing when it is not one.
std::optional<std::uint64_t> ipv4_number(std::string_view part)
{
    if (part.empty())
        return std::nullopt;
    int base = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        base = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        base = 8;
    }
    if (part.empty())
        return 0;
    std::uint64_t value = 0;
    for (char c : part) {
        int digit;
        if (is_ascii_digit(c))
            digit = c - '0';
        else if (base == 16 && is_ascii_hex(c))
            digit = (c | 0x20) - 'a' + 10;
        else
            return std::nullopt;
        // Refuses 8 and 9 in an octal part: "08" is no number, while "010" is 8.
        if (digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFFFull)
            value = 0xFFFFFFFFFFull; // Saturate: anything this large is out of range anyway.
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        // Without a further separator `end` is npos, and substr cuts the huge length down to what
        // is left. An empty text therefore gives one empty part, so the result can be read with
        // back().
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// A host whose last label is a number must be a valid IPv4 address.
bool valid_if_ipv4(std::string_view host)
{
    auto parts = split(host, '.');
    if (parts.size() > 1 && parts.back().empty())
        parts.pop_back();
    auto const& last = parts.back();
    bool last_is_number = !last.empty()
        && (std::all_of(last.begin(), last.end(), is_ascii_digit)
            || (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')
                && std::all_of(last.begin() + 2, last.end(), is_ascii_hex)));
    if (!last_is_number)
        return true;
    if (parts.size() > 4)
        return false;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = ipv4_number(part);
        if (!number)
            return false;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return false;
    }
    return numbers.back() < (std::uint64_t { 1 } << (8 * (5 - numbers.size())));
}

// The IPv6 parser of the URL Standard: at most eight 16-bit pieces of up to
// four hex digits, one "::" at most, and a dotted IPv4 tail in the last two.
bool valid_ipv6(std::string_view input)
{
    int piece_index = 0;
    bool compressed = false;
    std::size_t at = 0;
    // Gives a zero byte past the end, which is neither digit, dot nor colon, so the digit loop of
    // the IPv4 tail stops there by itself.
    auto const current = [&] { return at < input.size() ? input[at] : '\0'; };
    if (current() == ':') {
        if (input.substr(at, 2) != "::")
            return false;
        at += 2;
        ++piece_index;
        compressed = true;
    }
    while (at < input.size()) {
        if (piece_index == 8)
            return false;
        // A colon here follows another colon, so it is the "::". It counts as a piece itself, and
        // a second one is refused.
        if (current() == ':') {
            if (compressed)
                return false;
            ++at;
            ++piece_index;
            compressed = true;
            continue;
        }
        std::size_t length = 0;
        while (length < 4 && at < input.size() && is_ascii_hex(current())) {
            ++at;
            ++length;
        }
        if (current() == '.') {
            if (length == 0 || piece_index > 6)
                return false;
            // The digits just read as hex belong to the first decimal number, so they are read
            // again.
            at -= length;
            int numbers_seen = 0;
            while (at < input.size()) {
                if (numbers_seen > 0) {
                    if (current() != '.' || numbers_seen == 4)
                        return false;
                    ++at;
                }
                if (!is_ascii_digit(current()))
                    return false;
                std::optional<int> number;
                while (is_ascii_digit(current())) {
                    int digit = current() - '0';
                    // A number that is already 0 takes no further digit, so "0" passes and "01"
                    // does not.
                    if (number == 0)
                        return false;
                    number = number.value_or(0) * 10 + digit;
                    if (*number > 255)
                        return false;
                    ++at;
                }
                ++numbers_seen;
            }
            return numbers_seen == 4 && (compressed || piece_index == 6);
        }
        if (current() == ':') {
            ++at;
            if (at == input.size())
                return false;
        } else if (at < input.size()) {
            return false;
        }
        ++piece_index;
    }
    return compressed || piece_index == 8;
}

// The URL Standard's "domain to ASCII": the UTS #46 mapping and checks,
// without its DNS length and hyphen rules. Nothing when the domain is refused.
std::optional<std::string> domain_to_ascii(std::string const& domain)
{
    // Opened once, on the first call, and kept for the life of the program; a failed opening
    // leaves null, and then every domain is refused.
    static UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto* opened = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII
                | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }();
    constexpr std::uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG
        | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN
        | UIDNA_ERROR_HYPHEN_3_4;
    if (!idna || domain.size() > INT32_MAX / 4)
        return std::nullopt;
    std::string ascii(domain.size() * 4 + 64, '\0');
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    auto length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()), ascii.data(),
        static_cast<std::int32_t>(ascii.size()), &info, &status);
    // ICU reports a refused name in info.errors while status still shows success, so both are
    // tested. A buffer that is too small shows up in status.
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0)
        return std::nullopt;
    ascii.resize(static_cast<std::size_t>(length));
    return ascii;
}

bool valid_host(std::string_view host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')
        return host.back() == ']' && valid_ipv6(host.substr(1, host.size() - 2));
    auto decoded = percent_decode_lenient(host);
    if (!is_valid_utf8(decoded))
        return false;
    auto domain = domain_to_ascii(decoded);
    if (!domain || domain->empty())
        return false;
    // Tested after the mapping, because decoding or mapping can bring such bytes in: "a%2Fb" holds
    // a "/" by now.
    for (unsigned char c : *domain) {
        if (is_forbidden_domain_byte(c))
            return false;
    }
    return valid_if_ipv4(*domain);
}

// An empty port passes as 0, so a host followed by a bare colon is accepted. The cap keeps a long
// run of digits from overflowing and, at 100000, still fails the last test.
bool valid_port(std::string_view port)
{
    std::uint64_t value = 0;
    for (char c : port) {
        if (!is_ascii_digit(c))
            return false;
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 100000);
    }
    return value <= 65535;
}

bool is_http_url_with_host(std::string_view text)
{
    auto input = clean_url_input(text);
    std::string_view rest(input);
    if (rest.empty() || !is_ascii_alpha(rest.front()))
        return false;
    auto colon = rest.find(':');
    if (colon == std::string_view::npos)
        return false;
    auto scheme = ascii_lower(rest.substr(0, colon));
    for (char c : scheme) {
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    if (scheme != "http" && scheme != "https")
        return false;
    rest.remove_prefix(colon + 1);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    auto authority = rest.substr(0, rest.find_first_of("/\\?#"));
    // The last "@" ends the user information, so "a@b@c" names the host c.
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view port;
    auto bracket = authority.rfind(']');
    auto port_colon = authority.rfind(':');
    // A colon before the closing bracket belongs to the IPv6 address. "[::1]:8080" splits into
    // "[::1]" and "8080", while "[::1]" is all host.
    if (port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
        host = authority.substr(0, port_colon);
        port = authority.substr(port_colon + 1);
    }
    return valid_port(port) && valid_host(host);
}

}

std::string clean_url_input(std::string_view text)
{
    // Without the cast, bytes of UTF-8 text above 0x7F would be negative where char is signed, and
    // would be trimmed as controls.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    std::string out;
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

Result<std::string> ensure_http_url(std::string_view text)
{
    if (!is_http_url_with_host(text))
        return std::unexpected(DesktopToolError::invalid_url());
    // The answer is cut from the caller's text, not from the cleaned copy, so its spelling and
    // case stay.
    return std::string(trim_white_space(text));
}

}
