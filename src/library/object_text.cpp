#include "library/object_text.hpp"

#include "library/json_scan.hpp"
#include "library/store.hpp"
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

std::string stored_json_text(std::string_view text)
{
    // nlohmann reads a NUL byte as the end of input; such a text is written
    // again from its value so nothing after the NUL is passed on.
    if (text.find('\0') != std::string_view::npos)
        return dump_json(db_json_to_value(text));
    if (!is_whole_json_value(text))
        return "{}";
    return std::string(text);
}

}
