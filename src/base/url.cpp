/*
 * Takes URL text apart into scheme, user information, host, port, path, query and fragment by the
 * rules of the URL Standard, and writes such parts back as text. Parsing first checks cheaply for
 * a scheme, then cleans the input, cuts off the fragment and the query, reads the authority and
 * normalises what is left as the path. Hosts of special schemes are decoded, mapped to ASCII and
 * tested for being an IP address, while other hosts are only checked. A refusal at any of these
 * steps travels up as an empty optional and ends the parse. The host and query helpers build on
 * the same parse.
 */
#include "base/url.hpp"

#include <algorithm>
#include <array>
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


// Applied after percent-decoding and the ASCII mapping, so a delimiter hidden in an escape is
// caught too: "a%2Fb" has become "a/b" by then and is refused.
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
    // A lone "0" is too short for either prefix and stays decimal. Otherwise the prefix picks the
    // base: "0x7f" is 127 and "017" is 15.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        base = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        base = 8;
    }
    // Only a bare "0x" gets here with nothing left, and it counts as zero.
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
        // Catches 8 and 9 in an octal part, so "08" is no number at all and does not fall back to
        // decimal.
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
        // At the last part `end` is npos, and substr cuts the oversized count down to what
        // remains. Even an empty text therefore yields one (empty) part, which callers of
        // parts.back() rely on. The parts are views into `text` and must not outlive it.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Whether the host's last label is a number, which makes the host an IPv4
// address or nothing.
bool ends_in_number(std::vector<std::string_view> const& parts)
{
    // Deliberately looser than ipv4_number: "09" counts as a number here and is refused there, so
    // "a.09" is turned down as a bad address and not accepted as a name. A bare "0x" passes as
    // well, since all_of holds for an empty range.
    auto const& last = parts.back();
    return !last.empty()
        && (std::all_of(last.begin(), last.end(), is_ascii_digit)
            || (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')
                && std::all_of(last.begin() + 2, last.end(), is_ascii_hex)));
}

// The IPv4 parser of the URL Standard, written in dotted decimal.
std::optional<std::string> ipv4_address(std::vector<std::string_view> const& parts)
{
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = ipv4_number(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    // The last part fills all the bytes the earlier parts leave over. With two parts it may take
    // three bytes, so the limit is 1 << 24; with four it is 256. A saturated number is above even
    // the one-part limit of 1 << 32.
    if (numbers.back() >= (std::uint64_t { 1 } << (8 * (5 - numbers.size()))))
        return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "."
        + std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// The IPv6 parser of the URL Standard: at most eight 16-bit pieces of up to
// four hex digits, one "::" at most, and a dotted IPv4 tail in the last two.
bool valid_ipv6(std::string_view input)
{
    int piece_index = 0;
    bool compressed = false;
    std::size_t at = 0;
    // Gives '\0' past the end, which is neither a digit, a colon nor a dot, so the checks below
    // can look at the current character without testing the bounds first.
    auto const current = [&] { return at < input.size() ? input[at] : '\0'; };
    // A leading colon is valid only as part of "::". The compression itself counts as one piece,
    // here and in the loop, so it has to stand for at least one group of zeros.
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
        // The colon that ended the previous piece is already consumed, so another one here means
        // "::". A second compression would make the number of left-out pieces ambiguous.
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
        // The digits just read as hex were really the first decimal number of the IPv4 tail, so
        // the cursor goes back over them. The tail fills two pieces, hence at most six may come
        // before it.
        if (current() == '.') {
            if (length == 0 || piece_index > 6)
                return false;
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
                // Starting out empty tells "no digit yet" from a zero already read: "0" is
                // accepted, but in "01" the second digit finds number == 0 and is refused.
                std::optional<int> number;
                while (is_ascii_digit(current())) {
                    int digit = current() - '0';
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
            // A single colon at the end promises a piece that never comes, so "1:" is refused.
            // "1::" passes because its second colon is still unread here.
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
    // Opened once, on the first call, and kept for the life of the process. If opening fails the
    // null is kept as well, and every later domain is refused.
    static UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto* opened = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII
                | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }();
    // ICU reports these findings even when it produces a result. They are the length and hyphen
    // rules that are not applied here, so they are masked out below; any other error bit refuses
    // the domain.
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
    // Two separate channels: `status` tells whether the call itself worked, including whether the
    // output fitted the buffer, and info.errors tells what is wrong with the domain. Both have to
    // be checked before `length` is used.
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0)
        return std::nullopt;
    ascii.resize(static_cast<std::size_t>(length));
    return ascii;
}

// The host of a special scheme as the URL Standard writes it; none when it
// is refused.
std::optional<std::string> special_host(std::string_view host)
{
    if (host.empty())
        return std::nullopt;
    if (host.front() == '[') {
        // A lone "[" fails the test for the closing bracket, so size() - 2 cannot wrap around. The
        // brackets stay part of the returned host, and only its letter case is changed.
        if (host.back() != ']' || !valid_ipv6(host.substr(1, host.size() - 2)))
            return std::nullopt;
        return ascii_lower(host);
    }
    // The order matters: escapes are decoded first so that the mapping sees real characters, and
    // the forbidden bytes and the number test are applied to the mapped result, which is what gets
    // returned.
    auto decoded = percent_decode_lenient(host);
    if (!is_valid_utf8(decoded))
        return std::nullopt;
    auto domain = domain_to_ascii(decoded);
    // The mapping can drop characters, so a host that was not empty can still end up empty, for
    // example one made only of soft hyphens.
    if (!domain || domain->empty())
        return std::nullopt;
    for (unsigned char c : *domain) {
        if (is_forbidden_domain_byte(c))
            return std::nullopt;
    }
    auto parts = split(*domain, '.');
    // One trailing dot is ignored for the address test, so "1.2.3.4." is read as an address and
    // written without the dot. A name such as "a.example." keeps its dot, because `domain` itself
    // is returned.
    if (parts.size() > 1 && parts.back().empty())
        parts.pop_back();
    if (ends_in_number(parts))
        return ipv4_address(parts);
    return domain;
}

// A host of another scheme stays as written; it only may not contain what
// would end or split it.
std::optional<std::string> opaque_host(std::string_view host)
{
    if (host.starts_with('[')) {
        if (host.back() != ']' || !valid_ipv6(host.substr(1, host.size() - 2)))
            return std::nullopt;
        return std::string(host);
    }
    bool forbidden = std::ranges::any_of(host, [](char c) {
        return c == '\0' || c == ' ' || std::string_view("#/:<>?@[\\]^|").find(c) != std::string_view::npos;
    });
    if (forbidden)
        return std::nullopt;
    return std::string(host);
}

bool is_special_scheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp"
        || scheme == "file";
}

// No default means that a port given with the scheme is always kept, as read_authority compares
// the two as optionals.
std::optional<std::uint16_t> default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

// Decimal digits up to 65535; none when they are not.
std::optional<std::uint16_t> port_number(std::string_view digits)
{
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_ascii_digit(c))
            return std::nullopt;
        // The cap keeps long digit strings from overflowing while staying above 65535, so they are
        // still refused. Leading zeros do no harm: "00080" is 80. Empty text gives 0, which the
        // caller has to tell apart from a real port.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 100000);
    }
    if (value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// An empty `port` means either that none was written or that it was the scheme's default.
// `userinfo` is kept as written, without the "@".
struct Authority {
    std::string userinfo;
    std::string host;
    std::optional<std::uint16_t> port;
};

// "user:password@host:port" taken apart; none when a part is refused.
std::optional<Authority> read_authority(std::string_view authority, std::string_view scheme)
{
    Authority read;
    bool has_userinfo = false;
    // The last "@" is the divider, so in "a@b@c" the user information is "a@b" and the host is
    // "c".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        read.userinfo = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
        has_userinfo = true;
    }
    bool has_port = false;
    auto bracket = authority.rfind(']');
    auto colon = authority.rfind(':');
    // A colon counts as the port divider only after the closing bracket: "[::1]" has no port,
    // "[::1]:80" has one.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        auto digits = authority.substr(colon + 1);
        auto port = port_number(digits);
        if (!port)
            return std::nullopt;
        if (!digits.empty() && port != default_port(scheme))
            read.port = port;
        authority = authority.substr(0, colon);
        has_port = true;
    }
    if (authority.empty())
        return has_userinfo || has_port ? std::nullopt : std::optional(std::move(read));
    auto host = is_special_scheme(scheme) ? special_host(authority) : opaque_host(authority);
    if (!host)
        return std::nullopt;
    read.host = std::move(*host);
    return read;
}

// A file URL's host has no user information or port.
std::optional<std::string> file_host(std::string_view authority)
{
    if (authority.empty())
        return std::string();
    // Nothing is split off beforehand, so an "@" or a port colon reaches the forbidden-byte check
    // and refuses the URL. The result is already in lower case, so "LOCALHOST" also becomes the
    // empty host below.
    auto host = special_host(authority);
    if (host == "localhost")
        return std::string();
    return host;
}

bool is_single_dot(std::string_view segment)
{
    return segment == "." || ascii_lower(segment) == "%2e";
}

// An escaped dot counts as a dot, so "%2E." climbs a level just as ".." does and cannot slip
// through normalisation as an ordinary name.
bool is_double_dot(std::string_view segment)
{
    auto lowered = ascii_lower(segment);
    return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

// Splits at "/" (and "\" for special schemes) and applies "." and "..".
std::string normalise_path(std::string_view path, bool special)
{
    auto is_separator = [special](char c) { return c == '/' || (special && c == '\\'); };
    // Only one separator is dropped, since the output loop puts a "/" before each segment. A
    // second one stays as an empty segment, so "//a" remains "//a".
    if (!path.empty() && is_separator(path.front()))
        path.remove_prefix(1);
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        auto end = start;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        auto segment = path.substr(start, end - start);
        bool last = end >= path.size();
        // At the root there is nothing to remove and ".." is simply dropped: "/../a" gives "/a".
        // As the last segment it leaves an empty one behind, so "/a/b/.." gives "/a/" with its
        // closing slash.
        if (is_double_dot(segment)) {
            if (!segments.empty())
                segments.pop_back();
            if (last)
                segments.emplace_back();
        } else if (is_single_dot(segment)) {
            if (last)
                segments.emplace_back();
        } else {
            segments.push_back(segment);
        }
        if (last)
            break;
        start = end + 1;
    }
    std::string normalised;
    for (auto segment : segments) {
        normalised += '/';
        normalised += segment;
    }
    return normalised.empty() ? "/" : normalised;
}

// Whether the text can begin with a scheme at all, decided without
// copying it: long free texts (an article) are turned down at once.
bool may_have_scheme(std::string_view text)
{
    bool first = true;
    for (char c : text) {
        // Skips the characters clean_url_input removes ahead of the colon, so both agree on where
        // the scheme begins. A true result therefore guarantees a colon in the cleaned text, which
        // parse_url looks up without checking.
        if (c == '\t' || c == '\n' || c == '\r' || (first && static_cast<unsigned char>(c) <= 0x20))
            continue;
        if (c == ':')
            return !first;
        bool fits = is_ascii_alpha(c) || (!first && (is_ascii_digit(c) || c == '+' || c == '-' || c == '.'));
        if (!fits)
            return false;
        first = false;
    }
    return false;
}

// Whether a "\" comes before the path: a browser reads it as the path's
// start, libcurl and Python's URL reader as part of the user information, so
// "https://a.example\@b.example/" leads to either host.
bool has_backslash_before_path(std::string_view text)
{
    auto input = clean_url_input(text);
    std::string_view rest(input);
    // Expects text that parse_url has accepted, so the first colon is the one after the scheme.
    rest.remove_prefix(rest.find(':') + 1);
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    return rest.substr(0, rest.find_first_of("/?#")).find('\\') != std::string_view::npos;
}

// Query values as forms write them: "+" is a space, then %XX escapes.
std::string form_decode(std::string_view text)
{
    std::string spaced(text);
    // Done before decoding, so that an escaped plus survives: "a+b%2Bc" becomes "a b+c".
    std::ranges::replace(spaced, '+', ' ');
    return to_valid_utf8(percent_decode_lenient(spaced));
}

}

std::optional<Url> parse_url(std::string_view text)
{
    if (!may_have_scheme(text))
        return std::nullopt;
    // `rest` is a view into this cleaned copy and shrinks as parts are taken off. The fields of
    // the result own their text, so nothing returned points into `input`.
    auto input = clean_url_input(text);
    std::string_view rest(input);
    auto colon = rest.find(':');
    Url url;
    url.scheme = ascii_lower(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
    // The fragment goes first because it may itself contain "?": "x:p#f?g" has no query. A bare
    // "#" or "?" sets an empty value, which differs from having none, and url_text writes it back.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }

    bool special = is_special_scheme(url.scheme);
    auto is_separator = [special](char c) { return c == '/' || (special && c == '\\'); };
    bool has_authority = true;
    if (special && url.scheme != "file") {
        // A browser reads "https:a.b" and "https:////a.b" as "https://a.b".
        while (!rest.empty() && is_separator(rest.front()))
            rest.remove_prefix(1);
    } else {
        // Other schemes and "file" need exactly these two separators to have a host. "mailto:a"
        // and "file:/p" have none and go straight on to the path.
        has_authority = rest.size() >= 2 && is_separator(rest[0]) && is_separator(rest[1]);
        if (has_authority)
            rest.remove_prefix(2);
    }
    if (has_authority) {
        std::size_t end = 0;
        while (end < rest.size() && !is_separator(rest[end]))
            ++end;
        auto authority = rest.substr(0, end);
        rest.remove_prefix(end);
        if (url.scheme == "file") {
            auto host = file_host(authority);
            if (!host)
                return std::nullopt;
            url.host = std::move(*host);
        } else {
            auto read = read_authority(authority, url.scheme);
            if (!read || (special && read->host.empty()))
                return std::nullopt;
            url.userinfo = std::move(read->userinfo);
            url.host = std::move(read->host);
            url.port = read->port;
        }
    }
    if (special || rest.starts_with('/'))
        url.path = normalise_path(rest, special);
    else
        url.path = std::string(rest); // an opaque path, or none after a host
    return url;
}

std::string url_text(Url const& url)
{
    auto text = url.scheme + ":";
    if (!url.host.empty() || url.scheme == "file") {
        text += "//";
        if (!url.userinfo.empty())
            text += url.userinfo + "@";
        text += url.host;
        if (url.port)
            text += ":" + std::to_string(*url.port);
    } else if (url.path.starts_with("//")) {
        // Without it the path's empty first segment would read as a host.
        text += "/.";
    }
    text += url.path;
    if (url.query)
        text += "?" + *url.query;
    if (url.fragment)
        text += "#" + *url.fragment;
    return text;
}

std::optional<std::string> url_host(std::string_view text)
{
    auto url = parse_url(text);
    // The parse must come first: it makes the dereference valid and ensures the scheme colon that
    // the backslash check needs. A host that other readers could take differently is reported as
    // none.
    if (!url || url->host.empty() || has_backslash_before_path(text))
        return std::nullopt;
    return std::move(url->host);
}

std::vector<std::pair<std::string, std::string>> url_query_pairs(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    auto url = parse_url(text);
    if (!url || !url->query)
        return pairs;
    // This view points into `url`, which has to live until the loop ends. Order and duplicates are
    // kept and only the first "=" divides: "a=1&&b&a=2=3" gives (a, 1), (b, empty) and (a, 2=3).
    std::string_view rest = *url->query;
    while (!rest.empty()) {
        auto end = rest.find('&');
        auto piece = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end + 1);
        if (piece.empty())
            continue;
        auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            pairs.emplace_back(form_decode(piece), "");
        else
            pairs.emplace_back(form_decode(piece.substr(0, equals)), form_decode(piece.substr(equals + 1)));
    }
    return pairs;
}

std::string clean_url_input(std::string_view text)
{
    // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 would be
    // negative and be trimmed as if they were control characters.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    std::string out;
    // Tabs and line breaks go wherever they stand, so a URL wrapped over two lines is joined
    // again. Spaces inside the text stay.
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

bool is_web_url(std::string_view text)
{
    return text.starts_with("http://") || text.starts_with("https://");
}

Result<std::string> ensure_http_url(std::string_view text)
{
    auto url = parse_url(text);
    if (!url || (url->scheme != "http" && url->scheme != "https"))
        return std::unexpected(DesktopToolError::invalid_url());
    // The parse only decides whether the text is accepted. The caller gets its own spelling back,
    // trimmed but not normalised, so "https:a.example" stays without slashes.
    return std::string(trim_white_space(text));
}

}
