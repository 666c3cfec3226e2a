#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace tess {

// A PCRE2 pattern compiled once, in UTF mode with Unicode classes, so "\b",
// "\s" and case-insensitivity follow Unicode. Subjects must be valid UTF-8.
// A match that runs into PCRE2's limits counts as no match: a hostile body
// costs bounded time and yields nothing.
class Pattern {
public:
    struct Match {
        std::size_t start { 0 };
        std::size_t end { 0 };
        // One entry per capture group; none when the group took no part.
        std::vector<std::optional<std::string_view>> groups;
    };

    // A pattern that does not compile is a programming error: it throws.
    explicit Pattern(std::string_view source);
    ~Pattern();
    Pattern(Pattern const&) = delete;
    Pattern& operator=(Pattern const&) = delete;

    std::optional<Match> find(std::string_view subject, std::size_t offset = 0) const;
    // Every non-overlapping match from left to right, at most `limit`.
    std::vector<Match> find_all(std::string_view subject, std::size_t limit) const;
    // Every non-overlapping match replaced by `replacement` (taken literally).
    std::string replace_all(std::string_view subject, std::string_view replacement) const;

private:
    pcre2_real_code_8* m_code { nullptr };
};

}
