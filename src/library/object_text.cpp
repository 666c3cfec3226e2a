#include "library/object_text.hpp"

#include <simdjson.h>

#include "shell/text.hpp"

namespace tess {

void ObjectText::add_key(std::string_view key)
{
    if (m_text.size() > 1)
        m_text += ',';
    m_text += dump_json(std::string(key));
    m_text += ':';
}

ObjectText& ObjectText::add(std::string_view key, nlohmann::json const& value)
{
    add_key(key);
    m_text += dump_json(value);
    return *this;
}

ObjectText& ObjectText::add_text(std::string_view key, std::string_view json_text)
{
    add_key(key);
    m_text += json_text;
    return *this;
}

nlohmann::json ObjectText::value() const
{
    return json_text_value(m_text + "}");
}

namespace {

// A list checks up to 500 snapshots of any size; simdjson does it about ten
// times faster than the general reader. The parser keeps its buffers
// between calls of one thread.
bool is_whole_json_value(std::string_view text)
{
    thread_local simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    if (parser.parse(padded).error() == simdjson::SUCCESS)
        return true;
    // What simdjson refuses (say, a nesting deeper than its limit) gets the
    // verdict of the reader that db_json_to_value uses.
    return nlohmann::json::accept(text);
}

}

std::string_view stored_json_text(std::string_view text)
{
    if (!is_whole_json_value(text))
        return "{}";
    return text;
}

}
