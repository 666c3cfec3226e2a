/*
 * Decodes a base64 image value, bare or as a data URI, that arrives in pieces cut anywhere, and
 * hands the bytes to a sink block by block. take() runs a state machine that passes white space
 * and a possible header and gathers the payload in m_quantum. finish() must come last: it decodes
 * the held-back block and reports faults in the text, which take() only records, so bytes the sink
 * got earlier count only once it succeeds.
 */
#include "library/base64_image.hpp"

#include <sodium.h>
#include <utility>

#include "base/text.hpp"
#include "base/try.hpp"
#include "library/image_storage.hpp"

namespace tess {

namespace {

constexpr std::string_view data_uri_start = "data:image/";
// Decoded a block at a time: a multiple of four symbols.
constexpr std::size_t quantum_symbols = 64 * 1024;

bool is_base64_symbol(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// The length of a UTF-8 sequence by its lead byte; 1 for anything else.
std::size_t sequence_length_of(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// The length of the white-space character at the start of the text, or 0.
std::size_t white_space_length(std::string_view text)
{
    return text.size() - trim_start_white_space(text).size();
}

DesktopToolError invalid_symbol()
{
    return DesktopToolError::tool_failed("invalid image base64: Invalid symbol or padding");
}

}

Base64ImageDecoder::Base64ImageDecoder(Sink sink)
    : m_sink(std::move(sink))
{
    m_quantum.reserve(quantum_symbols);
}

Result<void> Base64ImageDecoder::take(std::string_view piece)
{
    if (m_carry.empty())
        return take_text(piece, false);
    // A character cut between pieces is read whole.
    auto joined = m_carry + std::string(piece);
    // Cleared first, as take_text() may carry a still incomplete character over again.
    m_carry.clear();
    return take_text(joined, false);
}

Result<void> Base64ImageDecoder::take_text(std::string_view text, bool last)
{
    std::size_t at = 0;
    while (at < text.size()) {
        char const c = text[at];
        switch (m_state) {
        case State::failed:
            return {};
        case State::header:
            ++at;
            if (c != ',') {
                m_header += c;
            } else if (ascii_lower(m_header).find(";base64") == std::string::npos) {
                // Kept until finish(); further pieces are passed over without an error.
                m_failure = DesktopToolError::tool_failed("image data uri is not base64");
                m_state = State::failed;
            } else {
                // Past the five characters of "data:", so "data:image/png;base64" leaves the type
                // "image/png".
                auto type = std::string_view(m_header).substr(5);
                m_mime = std::string(type.substr(0, type.find(';')));
                m_state = State::payload;
            }
            break;
        case State::head:
            if (c == data_uri_start[m_header.size()]) {
                ++at;
                m_header += c;
                if (m_header.size() == data_uri_start.size())
                    m_state = State::header;
                break;
            }
            // Not a data URI: what matched so far is payload, and so is `c`.
            m_state = State::payload;
            // `at` stays put, so `c` is read again as payload. For "daXY", "d" and "a" go in
            // first, then the run "XY".
            for (char symbol : std::exchange(m_header, {}))
                TRY(take_payload_byte(symbol));
            break;
        case State::leading_space:
        case State::payload:
            if (!is_base64_symbol(c)) {
                auto const lead = static_cast<unsigned char>(c);
                // With E3 80 at the end of a piece, three bytes are due and two are there, so both
                // wait for the next piece. In finish() none follows, and they are taken as they
                // are.
                if (!last && lead >= 0xC0 && at + sequence_length_of(lead) > text.size()) {
                    m_carry.assign(text.substr(at));
                    return {};
                }
                if (auto space = white_space_length(text.substr(at)); space > 0) {
                    at += space;
                    break;
                }
            }
            // No step forward here, so the header match begins at this very character.
            if (m_state == State::leading_space) {
                m_state = State::head;
                break;
            }
            // A stray byte is kept and counted like a symbol, so it makes the value fail in
            // finish() rather than vanish.
            if (!is_base64_symbol(c)) {
                ++at;
                TRY(take_payload_byte(c));
                break;
            }
            // A run of symbols, the bulk of any value, is taken whole.
            {
                auto run_end = at + 1;
                while (run_end < text.size() && is_base64_symbol(text[run_end]))
                    ++run_end;
                TRY(take_symbols(text.substr(at, run_end - at)));
                at = run_end;
            }
            break;
        }
    }
    return {};
}

Result<void> Base64ImageDecoder::take_symbols(std::string_view symbols)
{
    while (!symbols.empty()) {
        if (m_quantum.size() == quantum_symbols)
            TRY(flush_quantum(false));
        auto part = symbols.substr(0, quantum_symbols - m_quantum.size());
        m_quantum += part;
        m_symbol_count += part.size();
        symbols.remove_prefix(part.size());
    }
    return {};
}

Result<void> Base64ImageDecoder::take_payload_byte(char c)
{
    // A block is decoded only once more symbols follow it: the last block is
    // the only one where padding may stand.
    if (m_quantum.size() == quantum_symbols)
        TRY(flush_quantum(false));
    m_quantum += c;
    ++m_symbol_count;
    return {};
}

Result<void> Base64ImageDecoder::flush_quantum(bool last)
{
    // Padding at the end of an inner block would decode without complaint, so it is refused here.
    // Once m_bad_symbol is set, later blocks are dropped undecoded and the sink gets nothing more.
    if (!last && m_quantum.find('=') != std::string::npos)
        m_bad_symbol = true;
    if (!m_bad_symbol) {
        std::string bytes(m_quantum.size() / 4 * 3, '\0');
        std::size_t length = 0;
        char const* end = nullptr;
        int result = sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), m_quantum.data(),
            m_quantum.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL);
        // Given an end pointer, sodium stops at a foreign character and can still return 0; the
        // pointer shows that symbols were left over.
        if (result != 0 || end != m_quantum.data() + m_quantum.size()) {
            m_bad_symbol = true;
        } else {
            bytes.resize(length);
            TRY(m_sink(bytes));
        }
    }
    m_quantum.clear();
    return {};
}

Result<std::string> Base64ImageDecoder::finish()
{
    if (!m_carry.empty()) {
        auto rest = std::move(m_carry);
        m_carry.clear();
        TRY(take_text(rest, true));
    }
    // The text ended while it still matched the header's start. "data" alone is four valid symbols
    // and decodes to three bytes.
    if (m_state == State::head) {
        m_state = State::payload;
        for (char symbol : std::exchange(m_header, {}))
            TRY(take_payload_byte(symbol));
    }
    if (m_state == State::header)
        return std::unexpected(DesktopToolError::tool_failed("invalid image data uri"));
    if (m_failure)
        return std::unexpected(*m_failure);
    // Checked before m_bad_symbol, so a text with both faults is reported by its length. White
    // space is not counted: "QU JD" has four symbols.
    if (m_symbol_count % 4 != 0)
        return std::unexpected(DesktopToolError::tool_failed("invalid image base64: Invalid input length"));
    if (sodium_init() < 0)
        return std::unexpected(DesktopToolError::tool_failed("invalid image base64: decoder unavailable"));
    if (m_bad_symbol)
        return std::unexpected(invalid_symbol());
    // At most one block is left, possibly a full one; nothing follows it, so "=" is allowed at its
    // end.
    TRY(flush_quantum(true));
    if (m_bad_symbol)
        return std::unexpected(invalid_symbol());
    return image_extension_from_mime(m_mime);
}

}
