#include "library/base64_answer.hpp"

#include <rapidjson/reader.h>
#include <utility>

#include "base/text.hpp"
#include "base/url.hpp"

namespace tess {

namespace {

// As deep as the gateway parser reads; anything deeper goes that way.
constexpr std::size_t max_depth = 512;
// Keys longer than this are none of the ones looked for.
constexpr std::size_t max_kept_string = 64;
// Enough of the value to see past white space whether it is a web URL.
constexpr std::size_t kept_value_start = 64;
constexpr std::size_t value_block_bytes = 64 * 1024;

// A RapidJSON stream over the body's blocks. Parsed "in situ", RapidJSON
// hands every character of a string to Put: a short one is kept here, the
// image value goes to the decoder in blocks, so no string is held whole.
class BodyStream {
public:
    using Ch = char;

    BodyStream(AnswerBody const& body, Base64ImageDecoder& decoder)
        : m_blocks(body.blocks())
        , m_decoder(decoder)
    {
        enter_block();
    }

    Ch Peek() const { return m_at == m_end ? '\0' : *m_at; }
    Ch Take()
    {
        if (m_at == m_end)
            return '\0';
        Ch c = *m_at++;
        if (m_at == m_end && m_block + 1 < m_blocks.size()) {
            m_taken += static_cast<std::size_t>(m_at - m_blocks[m_block].data());
            ++m_block;
            enter_block();
        }
        return c;
    }
    std::size_t Tell() const { return m_taken + static_cast<std::size_t>(m_at - m_blocks[m_block].data()); }

    Ch* PutBegin()
    {
        m_put_count = 0;
        m_kept.clear();
        m_value_start.clear();
        m_previous = 0;
        return nullptr;
    }
    void Put(Ch c)
    {
        // RapidJSON 1.1 takes a lone "\udc00"–"\udfff" escape; nlohmann does not.
        if (m_previous == '\xED' && static_cast<unsigned char>(c) >= 0xA0 && static_cast<unsigned char>(c) <= 0xBF)
            m_lone_surrogate = true;
        m_previous = c;
        ++m_put_count;
        if (m_to_decoder) {
            m_value += c;
            if (m_value_start.size() < kept_value_start)
                m_value_start += c;
            // The last character put is the terminating NUL RapidJSON adds, so
            // one is always held back.
            if (m_value.size() > value_block_bytes)
                pass_value(m_value.size() - 1);
        } else if (m_kept.size() < max_kept_string + 1) {
            m_kept += c;
        }
    }
    std::size_t PutEnd(Ch*)
    {
        if (m_to_decoder) {
            m_value.pop_back();
            pass_value(m_value.size());
            m_to_decoder = false;
        }
        // What RapidJSON takes for the length, NUL included; the handler
        // reads the string from kept() instead.
        return m_put_count;
    }
    void Flush() { }

    // The string just read, NUL included, when it was short.
    std::string_view kept() const { return m_kept; }
    void send_next_string_to_decoder() { m_to_decoder = true; }
    void stop_sending() { m_to_decoder = false; }
    std::string_view value_start() const { return m_value_start; }
    bool saw_lone_surrogate() const { return m_lone_surrogate; }
    Result<void> const& decoder_result() const { return m_decoder_result; }

private:
    void enter_block()
    {
        if (m_block < m_blocks.size()) {
            m_at = m_blocks[m_block].data();
            m_end = m_at + m_blocks[m_block].size();
        }
    }
    void pass_value(std::size_t count)
    {
        if (m_decoder_result && count > 0)
            m_decoder_result = m_decoder.take(std::string_view(m_value).substr(0, count));
        m_value.erase(0, count);
    }

    std::vector<std::string> const& m_blocks;
    std::size_t m_block { 0 };
    std::size_t m_taken { 0 };
    char const* m_at { nullptr };
    char const* m_end { nullptr };
    Base64ImageDecoder& m_decoder;
    Result<void> m_decoder_result;
    bool m_to_decoder { false };
    std::size_t m_put_count { 0 };
    std::string m_kept;
    std::string m_value;
    std::string m_value_start;
    char m_previous { 0 };
    bool m_lone_surrogate { false };
};

// Follows where the parser is: root object, its "data" array, the first
// item, and that item's image value. Any event it does not expect ends the
// parse as declined.
class AnswerHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, AnswerHandler> {
public:
    explicit AnswerHandler(BodyStream& stream)
        : m_stream(stream)
    {
    }

    bool Default() { return value(Kind::scalar); }
    bool String(char const*, rapidjson::SizeType, bool) { return value(Kind::string); }
    bool StartObject() { return value(Kind::object) && enter(); }
    bool StartArray() { return value(Kind::array) && enter(); }
    bool EndObject(rapidjson::SizeType) { return leave(); }
    bool EndArray(rapidjson::SizeType) { return leave(); }

    bool Key(char const*, rapidjson::SizeType, bool)
    {
        auto key = m_stream.kept();
        key.remove_suffix(1);
        m_next = Next::other;
        if (m_depth == 1 && m_root_is_object && key == "data") {
            if (m_saw_data)
                return false;
            m_saw_data = true;
            m_next = Next::data;
        } else if (m_depth == 3 && m_in_item) {
            if (key == "url")
                return false;
            if (key == "b64_json" || key == "base64") {
                if (m_saw_image_value)
                    return false;
                m_saw_image_value = true;
                m_next = Next::image_value;
                m_stream.send_next_string_to_decoder();
            }
        }
        return true;
    }

    // Whether the first item's image value was a base64 text, read whole.
    bool found() const { return m_image_value_read; }

private:
    enum class Next { other, data, image_value };
    enum class Kind { scalar, string, object, array };

    bool value(Kind kind)
    {
        if (m_depth == 0)
            m_root_is_object = kind == Kind::object;
        if (m_depth == 2 && m_in_data && m_data_items++ == 0) {
            if (kind != Kind::object)
                return false;
            m_entering_item = true;
        }
        switch (std::exchange(m_next, Next::other)) {
        case Next::data:
            if (kind != Kind::array)
                return false;
            m_entering_data = true;
            break;
        case Next::image_value:
            m_stream.stop_sending();
            if (kind != Kind::string)
                return false;
            m_image_value_read = true;
            break;
        case Next::other:
            break;
        }
        return true;
    }
    bool enter()
    {
        if (++m_depth > max_depth)
            return false;
        if (m_entering_data)
            m_in_data = true;
        if (m_entering_item)
            m_in_item = true;
        m_entering_data = m_entering_item = false;
        return true;
    }
    bool leave()
    {
        if (m_depth == 3)
            m_in_item = false;
        if (m_depth == 2 && m_in_data) {
            m_in_data = false;
            if (m_data_items == 0)
                return false;
        }
        --m_depth;
        return true;
    }

    BodyStream& m_stream;
    std::size_t m_depth { 0 };
    Next m_next { Next::other };
    bool m_root_is_object { false };
    bool m_saw_data { false };
    bool m_entering_data { false };
    bool m_in_data { false };
    std::size_t m_data_items { 0 };
    bool m_entering_item { false };
    bool m_in_item { false };
    bool m_saw_image_value { false };
    bool m_image_value_read { false };
};

}

Result<bool> decode_base64_answer(AnswerBody const& body, Base64ImageDecoder& decoder)
{
    if (body.size() == 0)
        return false;
    BodyStream stream(body, decoder);
    AnswerHandler handler(stream);
    rapidjson::Reader reader;
    constexpr unsigned flags
        = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    auto parsed = reader.Parse<flags>(stream, handler);
    if (!stream.decoder_result())
        return std::unexpected(stream.decoder_result().error());
    // RapidJSON, like nlohmann, takes a NUL byte for the end of the text.
    if (parsed.IsError() || stream.saw_lone_surrogate() || !handler.found())
        return false;
    // The general way downloads a value that is a web URL; a value whose
    // start is all white space cannot be told here.
    auto const value_start = stream.value_start();
    auto const start = trim_start_white_space(value_start);
    if (start.size() < std::string_view("https://").size() && value_start.size() == kept_value_start)
        return false;
    return !is_web_url(start);
}

}
