// Wraps PCRE2 so that a pattern is compiled in the constructor, reused by each search and freed in
// the destructor. The code unit width must be defined before pcre2.h is included, as it selects
// the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "generation/utf_pattern.hpp"

#include <memory>
#include <pcre2.h>
#include <stdexcept>
#include <string>

namespace tess {

UtfPattern::UtfPattern(std::string_view source)
{
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF | PCRE2_UCP,
        &error_code, &error_offset, nullptr);
    if (!m_code)
        throw std::logic_error("pattern does not compile: " + std::string(source));
}

UtfPattern::~UtfPattern()
{
    pcre2_code_free(m_code);
}

// The parts are views into the subject, so they must not outlive it.
std::optional<std::vector<std::string_view>> UtfPattern::first_match(std::string_view subject) const
{
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(m_code, nullptr), &pcre2_match_data_free);
    if (!data)
        return std::nullopt;
    int count = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
        data.get(), nullptr);
    if (count <= 0)
        return std::nullopt;
    PCRE2_SIZE const* offsets = pcre2_get_ovector_pointer(data.get());
    std::uint32_t groups = pcre2_get_ovector_count(data.get());
    std::vector<std::string_view> parts;
    for (std::uint32_t index = 0; index < groups; ++index) {
        auto start = offsets[2 * index];
        auto end = offsets[2 * index + 1];
        // The count reaches only to the highest group that matched: "(a)|(b)" on "a" gives 2 of 3
        // entries. Later groups and skipped ones become empty views, so callers can index every
        // group.
        if (start == PCRE2_UNSET || index >= static_cast<std::uint32_t>(count))
            parts.emplace_back();
        else
            parts.push_back(subject.substr(start, end - start));
    }
    return parts;
}

}
