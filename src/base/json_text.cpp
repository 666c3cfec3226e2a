#include "base/json_text.hpp"

namespace tess {

std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text)
{
    JsonTreeBuilder builder(DuplicateKeys::keep_last);
    if (!nlohmann::json::sax_parse(text, &builder))
        return std::unexpected(builder.refusal());
    return builder.take_value();
}

bool JsonTreeBuilder::key(std::string& key)
{
    auto& open = m_open.back();
    bool const duplicate = m_duplicates == DuplicateKeys::refuse && open.container->contains(key);
    // Kept also when refused, so a reader can say where the refusal arose.
    open.key = std::move(key);
    if (duplicate) {
        m_refusal = "duplicate field `" + open.key + "`";
        return false;
    }
    return true;
}

bool JsonTreeBuilder::parse_error(std::size_t, std::string const&, nlohmann::json::exception const& error)
{
    m_refusal = error.what();
    return false;
}

bool JsonTreeBuilder::add(nlohmann::json value)
{
    place(std::move(value));
    return true;
}

// A pointer to an open container stays good: nothing is added to its
// parent until it is closed.
nlohmann::json* JsonTreeBuilder::place(nlohmann::json value)
{
    if (m_open.empty()) {
        m_root = std::move(value);
        return &m_root;
    }
    auto& open = m_open.back();
    if (open.container->is_array()) {
        open.container->push_back(std::move(value));
        return &open.container->back();
    }
    auto& member = (*open.container)[open.key];
    member = std::move(value);
    return &member;
}

bool JsonTreeBuilder::open(nlohmann::json container)
{
    if (m_open.size() >= max_json_depth + m_outer_levels) {
        m_refusal = "nesting deeper than " + std::to_string(max_json_depth) + " levels";
        return false;
    }
    m_open.push_back({ place(std::move(container)), {} });
    return true;
}

bool JsonTreeBuilder::close()
{
    m_open.pop_back();
    return true;
}

}
