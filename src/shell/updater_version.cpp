/*
 * Turns version text into a SemanticVersion and decides which of two comes later. Parsing works
 * from the right: what follows the first "+" is checked and dropped, what follows the first "-" is
 * checked and kept as identifiers, and the rest must be exactly three numbers. The comparison
 * relies on those checks, above all on numbers having no leading zeros.
 */
#include "shell/updater_version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace tess {

namespace {

bool is_digits(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric field: digits without a leading zero, within range.
std::optional<unsigned long long> number_field(std::string_view text)
{
    if (!is_digits(text) || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value past the range of unsigned long long, such as 18446744073709551616, ends here as no
    // number.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", and the callers' checks can refuse the
// empty one. The parts are views into the given text.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool is_identifier(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Pre-release identifiers compare numerically when both are numbers, and a
// number sorts before text.
int compare_identifier(std::string const& a, std::string const& b)
{
    bool const a_number = is_digits(a);
    bool const b_number = is_digits(b);
    if (a_number && b_number) {
        // Without leading zeros the longer number is the larger: "9" sorts before "10" by length,
        // where comparing the text would reverse them. No conversion is needed, so nothing can
        // overflow.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (a_number != b_number)
        return a_number ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

int compare_pre_release(std::vector<std::string> const& a, std::vector<std::string> const& b)
{
    // An empty list means a release, which sorts after its pre-releases: 1.0.0 against 1.0.0-rc.1
    // gives 1.
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    for (std::size_t index = 0; index < std::min(a.size(), b.size()); ++index) {
        if (int order = compare_identifier(a[index], b[index]); order != 0)
            return order;
    }
    // When the shared identifiers are equal the shorter list sorts first, so "alpha" comes before
    // "alpha.1".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text)
{
    // Build metadata goes first because it may hold hyphens: in "1.0.0+a-b" the "-" must not start
    // a pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        for (auto part : split(text.substr(plus + 1), '.')) {
            if (!is_identifier(part))
                return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    SemanticVersion version;
    if (auto hyphen = text.find('-'); hyphen != std::string_view::npos) {
        for (auto part : split(text.substr(hyphen + 1), '.')) {
            // An identifier of digits alone must also pass as a number, so "rc.01" is refused
            // while "rc.0a" is accepted.
            if (!is_identifier(part) || (is_digits(part) && !number_field(part)))
                return std::nullopt;
            version.pre_release.emplace_back(part);
        }
        text = text.substr(0, hyphen);
    }
    auto const core = split(text, '.');
    if (core.size() != 3)
        return std::nullopt;
    auto major = number_field(core[0]);
    auto minor = number_field(core[1]);
    auto patch = number_field(core[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

bool is_newer(SemanticVersion const& candidate, SemanticVersion const& running)
{
    auto const left = std::tie(candidate.major, candidate.minor, candidate.patch);
    auto const right = std::tie(running.major, running.minor, running.patch);
    if (left != right)
        return left > right;
    return compare_pre_release(candidate.pre_release, running.pre_release) > 0;
}

}
