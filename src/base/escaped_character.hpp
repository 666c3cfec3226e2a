#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tess {

// One character of a text that may spell it with JSON's escapes ("\/",
// "\u002f", a surrogate pair): how many bytes of the text it takes and the
// UTF-8 bytes it stands for. A backslash that starts no valid escape stands
// for itself.
class EscapedCharacter {
public:
    static EscapedCharacter at(std::string_view text, std::size_t position);

    std::size_t length() const { return m_length; }
    std::string_view decoded() const { return { m_bytes.data(), m_size }; }

private:
    std::size_t m_length { 1 };
    std::array<char, 4> m_bytes {};
    std::size_t m_size { 0 };
};

}
