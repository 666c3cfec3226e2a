#pragma once

#include <optional>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace tess {

// A PCRE2 pattern in UTF mode with Unicode classes ("\s" is Unicode white
// space), compiled once. Subjects must be valid UTF-8.
class UtfPattern {
public:
    // A pattern that does not compile is a programming error: it throws.
    explicit UtfPattern(std::string_view source);
    ~UtfPattern();
    UtfPattern(UtfPattern const&) = delete;
    UtfPattern& operator=(UtfPattern const&) = delete;

    // The leftmost match: the whole match first, then each group (empty when
    // the group took no part). A match that runs into PCRE2's limits counts
    // as none.
    std::optional<std::vector<std::string_view>> first_match(std::string_view subject) const;

private:
    pcre2_real_code_8* m_code { nullptr };
};

}
