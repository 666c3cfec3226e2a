#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/desktop_tool_error.hpp"

namespace tess {

// Decodes an image value of a gateway answer, raw base64 or a base64 data
// URI, piece by piece into a sink, so a large image is never held whole.
// The value is read as decode_base64_image reads it: white space around it
// trimmed, a "data:image/…;base64," header, Unicode white space anywhere in
// the payload ignored, the standard alphabet with its padding required and
// no leftover bits. Pieces may end anywhere, inside a character too.
class Base64ImageDecoder {
public:
    using Sink = std::function<Result<void>(std::string_view bytes)>;

    explicit Base64ImageDecoder(Sink sink);

    // The next piece of the value; fails only when the sink fails.
    Result<void> take(std::string_view piece);
    // After the last piece: the image's extension, or why the value does not
    // decode.
    Result<std::string> finish();

private:
    // leading_space, then `head` while the text matches "data:image/" so
    // far, then header (up to the comma) or payload.
    enum class State { leading_space, head, header, payload, failed };

    Result<void> take_text(std::string_view text, bool last);
    Result<void> take_payload_byte(char c);
    Result<void> take_symbols(std::string_view symbols);
    Result<void> flush_quantum(bool last);

    Sink m_sink;
    State m_state { State::leading_space };
    std::string m_carry;
    std::string m_header;
    std::string m_mime { "image/png" };
    std::string m_quantum;
    std::uint64_t m_symbol_count { 0 };
    bool m_bad_symbol { false };
    std::optional<DesktopToolError> m_failure;
};

}
