// Wraps PCRE2: the constructor compiles once, find runs one match, and find_all and replace_all
// walk the subject by calling find at the offset next_offset gives. Each find has its own match
// data and only reads m_code. The code unit width must be defined before pcre2.h, which maps its
// unsuffixed names to the 8-bit functions by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/pattern.hpp"

#include <pcre2.h>
#include <stdexcept>

namespace tess {

namespace {

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}

Pattern::Pattern(std::string_view source)
{
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF | PCRE2_UCP,
        &error_code, &error_offset, nullptr);
    if (!m_code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error_code, message, sizeof message);
        throw std::logic_error("pattern " + std::string(source) + ": " + reinterpret_cast<char const*>(message));
    }
    // JIT is an optimisation only; the interpreter serves when it is missing.
    pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
}

Pattern::~Pattern()
{
    pcre2_code_free(m_code);
}

// The whole subject is passed along with the offset, so lookbehind and "\b" still see the text
// before it. The groups are views into the subject and last only as long as it does.
std::optional<Pattern::Match> Pattern::find(std::string_view subject, std::size_t offset) const
{
    // find_all ends here after an empty match at the subject's end.
    if (offset > subject.size())
        return std::nullopt;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(m_code, nullptr));
    if (!data)
        return std::nullopt;
    // Callers hand over valid UTF-8 only, so the per-call check is skipped.
    int count = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset,
        PCRE2_NO_UTF_CHECK, data.get(), nullptr);
    if (count <= 0)
        return std::nullopt;
    PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data.get());
    std::uint32_t group_count = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &group_count);
    Match match { vector[0], vector[1], {} };
    match.groups.reserve(group_count);
    for (std::uint32_t group = 1; group <= group_count; ++group) {
        auto start = vector[2 * group];
        auto end = vector[2 * group + 1];
        // count is one more than the highest group that matched. For "(a)|(b)", subject "a" gives
        // 2, which rules out group 2; "b" gives 3, and group 1 shows by its unset start.
        if (static_cast<int>(group) >= count || start == PCRE2_UNSET)
            match.groups.emplace_back(std::nullopt);
        else
            match.groups.emplace_back(subject.substr(start, end - start));
    }
    return match;
}

namespace {

// The next search offset after a match: past it, or one code point on after
// an empty one.
std::size_t next_offset(std::string_view subject, Pattern::Match const& match)
{
    if (match.end > match.start)
        return match.end;
    // An empty match at 0 in "é" (two bytes) moves on to 2, not 1: with the UTF check off, an
    // offset must not fall inside a character.
    std::size_t next = match.end + 1;
    while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80)
        ++next;
    return next;
}

}

std::vector<Pattern::Match> Pattern::find_all(std::string_view subject, std::size_t limit) const
{
    std::vector<Match> matches;
    std::size_t offset = 0;
    while (matches.size() < limit) {
        auto match = find(subject, offset);
        if (!match)
            break;
        offset = next_offset(subject, *match);
        matches.push_back(std::move(*match));
    }
    return matches;
}

std::string Pattern::replace_all(std::string_view subject, std::string_view replacement) const
{
    std::string out;
    std::size_t copied = 0;
    std::size_t offset = 0;
    while (auto match = find(subject, offset)) {
        out.append(subject.substr(copied, match->start - copied));
        out.append(replacement);
        // The code point skipped after an empty match is not lost, as the next round copies from
        // here: "x*" replaced by "-" in "ab" gives "-a-b-".
        copied = match->end;
        offset = next_offset(subject, *match);
        if (offset > subject.size())
            break;
    }
    if (copied < subject.size())
        out.append(subject.substr(copied));
    return out;
}

}
