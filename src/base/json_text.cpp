/*
 * Parses JSON through nlohmann's SAX events, where a handler that returns false stops the parse
 * and leaves its reason in m_refusal. parse_json_text reads the text twice: JsonExtentCheck only
 * counts, then JsonTreeBuilder builds the value. parse_stored_json_text skips the counting pass,
 * so the limit on the number of values does not apply there, while the builder still checks depth.
 * The builder keeps a stack of open containers, and each new value goes into the one on top.
 */
#include "base/json_text.hpp"

namespace tess {

namespace {

// Follows the parse events without keeping anything, refusing past the
// depth and value limits: what a text would become is known before any of
// it is built.
class JsonExtentCheck {
public:
    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(std::int64_t) { return value(); }
    bool number_unsigned(std::uint64_t) { return value(); }
    bool number_float(double, std::string const&) { return value(); }
    bool string(std::string&) { return value(); }
    bool binary(nlohmann::json::binary_t&) { return value(); }
    bool start_object(std::size_t) { return open(); }
    // Keys are not counted as values.
    bool key(std::string&) { return true; }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, std::string const&, nlohmann::json::exception const& error)
    {
        m_refusal = error.what();
        return false;
    }

    std::string const& refusal() const { return m_refusal; }

private:
    bool value()
    {
        // The count may reach the limit itself; the next value is refused.
        if (++m_values <= max_json_values)
            return true;
        m_refusal = "more than " + std::to_string(max_json_values) + " values";
        return false;
    }
    bool open()
    {
        // Tested before the increment, so exactly max_json_depth levels may be open at once.
        if (m_depth == max_json_depth) {
            m_refusal = "nesting deeper than " + std::to_string(max_json_depth) + " levels";
            return false;
        }
        ++m_depth;
        // A container is a value too: [1,[2]] counts four values and reaches depth two.
        return value();
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    std::size_t m_values { 0 };
    std::size_t m_depth { 0 };
    std::string m_refusal;
};

}

std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text)
{
    JsonExtentCheck check;
    // A false result comes with a refusal text, set either by a limit or by parse_error.
    if (!nlohmann::json::sax_parse(text, &check))
        return std::unexpected(check.refusal());
    return parse_stored_json_text(text);
}

std::expected<nlohmann::json, std::string> parse_stored_json_text(std::string_view text)
{
    JsonTreeBuilder builder(DuplicateKeys::keep_last);
    if (!nlohmann::json::sax_parse(text, &builder))
        return std::unexpected(builder.refusal());
    return builder.take_value();
}

namespace {

// A subtype of its own, apart from the bare binary of upload bytes.
constexpr std::uint8_t too_deep_subtype = 1;

}

nlohmann::json too_deep_value()
{
    // JSON text has no binary type, so a parsed text can never produce this marker by itself.
    return nlohmann::json::binary({}, too_deep_subtype);
}

bool is_too_deep_value(nlohmann::json const& value)
{
    return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == too_deep_subtype;
}

bool JsonTreeBuilder::key(std::string& key)
{
    // Keys arrive only inside an object, so the stack is not empty here.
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
    // With nothing open the value is the root of the document.
    if (m_open.empty()) {
        m_root = std::move(value);
        return &m_root;
    }
    auto& open = m_open.back();
    if (open.container->is_array()) {
        open.container->push_back(std::move(value));
        return &open.container->back();
    }
    // Finds an earlier member of the same key or creates a null one, and the assignment replaces
    // it. This is how the last duplicate wins: {"a":1,"a":2} ends with 2.
    auto& member = (*open.container)[open.key];
    member = std::move(value);
    return &member;
}

bool JsonTreeBuilder::open(nlohmann::json container)
{
    if (at_depth_limit()) {
        m_refusal = "nesting deeper than " + std::to_string(max_json_depth) + " levels";
        return false;
    }
    // place runs before the push, while the parent is still on top of the stack.
    m_open.push_back({ place(std::move(container)), {} });
    return true;
}

void JsonTreeBuilder::replace_open(std::size_t level, nlohmann::json value)
{
    *m_open[level].container = std::move(value);
    // Drops the replaced container and those opened inside it, whose pointers the assignment has
    // made invalid. What follows goes to level - 1, or to the root when `level` is 0.
    m_open.resize(level);
}

bool JsonTreeBuilder::close()
{
    // The container already sits in its parent, so closing it only makes the parent the target
    // again.
    m_open.pop_back();
    return true;
}

}
