#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// A response body kept as it arrives, in blocks: growing one string would
// copy it again and again, and for a moment hold it twice.
class AnswerBody {
public:
    void append(std::string_view piece);

    std::size_t size() const { return m_size; }
    std::vector<std::string> const& blocks() const { return m_blocks; }
    // The first `count` bytes (fewer when the body is shorter).
    std::string head(std::size_t count) const;
    // The whole body as one text; the blocks are given up.
    std::string take_text();

private:
    std::vector<std::string> m_blocks;
    std::size_t m_size { 0 };
};

}
