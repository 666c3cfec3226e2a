/*
 * Splits an absolute URL into scheme, host and path with hand-written scans over string views. A
 * look at the raw text turns down unsuitable input before clean_url_input produces the string that
 * is parsed. The scheme then decides which characters separate path segments, which host rule
 * applies and whether the path is normalised. A refused host makes the whole parse answer nothing.
 * The views in between point into the cleaned input, so they must not outlive parse_url_parts; the
 * parts it returns own their text.
 */
#include "library/url_path.hpp"

#include <algorithm>
#include <vector>

#include "base/text.hpp"
#include "base/url_check.hpp"

namespace tess {

namespace {

bool is_ascii_alpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_special_scheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp"
        || scheme == "file";
}

bool is_single_dot(std::string_view segment)
{
    // A percent-encoded dot counts as a dot, in either case: "%2E" is lowered first.
    return segment == "." || ascii_lower(segment) == "%2e";
}

bool is_double_dot(std::string_view segment)
{
    auto lowered = ascii_lower(segment);
    return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

// Splits at "/" (and "\" for special schemes) and applies "." and "..".
std::string normalise_path(std::string_view path, bool special)
{
    auto is_separator = [special](char c) { return c == '/' || (special && c == '\\'); };
    if (!path.empty() && is_separator(path.front()))
        path.remove_prefix(1);
    // "/a/./b/../c" leaves the segments a and c and gives "/a/c".
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        auto end = start;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        auto segment = path.substr(start, end - start);
        bool last = end >= path.size();
        if (is_double_dot(segment)) {
            // A ".." with nothing left to remove is dropped, so the path cannot climb above its
            // root.
            if (!segments.empty())
                segments.pop_back();
            // A dot segment at the end leaves an empty segment, which keeps the trailing slash:
            // "/a/b/.." becomes "/a/", not "/a".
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

bool has_forbidden_host_code_point(std::string_view host)
{
    return std::ranges::any_of(host, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // NUL needs its own test because the view built from the literal ends before the
        // terminator.
        return byte == 0 || byte == ' ' || std::string_view("#/:<>?@[\\]^|").find(c) != std::string_view::npos;
    });
}

// Splits "//authority/path?query#fragment" after the scheme.
struct Pieces {
    std::optional<std::string_view> authority;
    std::string_view path;
};

Pieces split_pieces(std::string_view rest, bool special)
{
    auto is_separator = [special](char c) { return c == '/' || (special && c == '\\'); };
    // Query and fragment go first, so that slashes inside them are not taken for an authority or a
    // path.
    auto query = rest.find_first_of("?#");
    if (query != std::string_view::npos)
        rest = rest.substr(0, query);
    Pieces pieces;
    if (rest.size() >= 2 && is_separator(rest[0]) && is_separator(rest[1])) {
        rest.remove_prefix(2);
        std::size_t end = 0;
        while (end < rest.size() && !is_separator(rest[end]))
            ++end;
        pieces.authority = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    pieces.path = rest;
    return pieces;
}

std::optional<std::string> file_host(std::string_view authority)
{
    auto host = ascii_lower(authority);
    if (host.empty() || host == "localhost")
        return std::string();
    // Percent escapes are not decoded here, so a file host that contains one is refused.
    if (has_forbidden_host_code_point(host) || host.find('%') != std::string::npos)
        return std::nullopt;
    return host;
}

std::optional<std::string> opaque_host(std::string_view authority)
{
    // Everything up to the last "@" is user information, so "user@host:80" gives "host". The case
    // of the host is kept, unlike in file_host.
    auto at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    auto colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
        auto port = authority.substr(colon + 1);
        // An empty port passes too: "host:" gives "host".
        if (!std::ranges::all_of(port, is_ascii_digit))
            return std::nullopt;
        authority = authority.substr(0, colon);
    }
    if (has_forbidden_host_code_point(authority))
        return std::nullopt;
    return std::string(authority);
}

// Whether the text can begin with a scheme at all, decided without
// copying it: long free texts (an article) are turned down at once.
bool may_have_scheme(std::string_view text)
{
    bool first = true;
    for (char c : text) {
        // Leading control characters and spaces are skipped, and tabs and line breaks anywhere.
        // "see http:" fails at its inner space, and a text without a colon fails at its end.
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

}

std::optional<UrlParts> parse_url_parts(std::string_view text)
{
    if (!may_have_scheme(text))
        return std::nullopt;
    auto input = clean_url_input(text);
    if (input.empty() || !is_ascii_alpha(input.front()))
        return std::nullopt;
    // The first character is already known to be a letter, so the scan starts after it.
    std::size_t colon = 1;
    while (colon < input.size()
        && (is_ascii_alpha(input[colon]) || is_ascii_digit(input[colon]) || input[colon] == '+'
            || input[colon] == '-' || input[colon] == '.'))
        ++colon;
    if (colon >= input.size() || input[colon] != ':')
        return std::nullopt;

    UrlParts parts;
    parts.scheme = ascii_lower(std::string_view(input).substr(0, colon));
    bool special = is_special_scheme(parts.scheme);
    auto pieces = split_pieces(std::string_view(input).substr(colon + 1), special);
    if (pieces.authority) {
        auto host = parts.scheme == "file" ? file_host(*pieces.authority) : opaque_host(*pieces.authority);
        if (!host)
            return std::nullopt;
        parts.host = std::move(*host);
    }
    // "foo:/a/../b" has a root and becomes "/b", while "foo:a/../b" is kept as it stands. For a
    // special scheme the root is implied: "file:a" gives "/a".
    bool has_path_root = !pieces.path.empty() && (pieces.path.front() == '/' || (special && pieces.path.front() == '\\'));
    if (special || has_path_root)
        parts.path = normalise_path(pieces.path, special);
    else
        parts.path = std::string(pieces.path); // an opaque path, or none after an authority
    return parts;
}

}
