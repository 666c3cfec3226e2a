/*
 * Fills blocks of 1 MiB in order, so every block but the last is full and none is empty.
 */
#include "library/answer_body.hpp"

#include <algorithm>

namespace tess {

namespace {

constexpr std::size_t block_bytes = 1 << 20;

}

void AnswerBody::append(std::string_view piece)
{
    m_size += piece.size();
    while (!piece.empty()) {
        // 1.5 MiB arriving at once fills one block and half of a second.
        if (m_blocks.empty() || m_blocks.back().size() == block_bytes) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(block_bytes);
        }
        auto& block = m_blocks.back();
        auto part = piece.substr(0, block_bytes - block.size());
        block += part;
        piece.remove_prefix(part.size());
    }
}

std::string AnswerBody::head(std::size_t count) const
{
    std::string text;
    for (auto const& block : m_blocks) {
        if (text.size() >= count)
            break;
        text += std::string_view(block).substr(0, count - text.size());
    }
    return text;
}

std::string AnswerBody::take_text()
{
    std::string text;
    text.reserve(m_size);
    for (auto& block : m_blocks) {
        text += block;
        // clear() alone would free the blocks only at the end; the swap gives each back once
        // copied.
        std::string().swap(block);
    }
    m_blocks.clear();
    m_size = 0;
    return text;
}

}
