#include "shell/invoke_message.hpp"

#include "base/json_text.hpp"

namespace tess {

namespace {

constexpr std::string_view invalid_message = "invalid invoke message";

enum class Form {
    message,   // {"cmd": NAME, "args": {...}}
    arguments, // the arguments alone, the command named apart
};

// Passes nlohmann's parse events on to a tree builder, except those of
// upload_file's byte array, which it decodes into a buffer of its own, and
// those of a delete's field that runs too deep, which it reads past.
class ArgumentReader {
public:
    ArgumentReader(Form form, std::string command)
        : m_form(form)
        , m_command(std::move(command))
        , m_tree(DuplicateKeys::refuse, args_level())
    {
    }

    bool null() { return skipping() || (m_in_bytes ? refuse_byte(nullptr) : m_tree.null()); }
    bool boolean(bool value) { return skipping() || (m_in_bytes ? refuse_byte(value) : m_tree.boolean(value)); }
    bool number_integer(std::int64_t value)
    {
        return skipping() || (m_in_bytes ? refuse_byte_value(value) : m_tree.number_integer(value));
    }
    bool number_unsigned(std::uint64_t value)
    {
        return skipping() || (m_in_bytes ? take_byte(value) : m_tree.number_unsigned(value));
    }
    bool number_float(double value, std::string const& text)
    {
        return skipping() || (m_in_bytes ? refuse_byte(value) : m_tree.number_float(value, text));
    }
    bool string(std::string& value) { return skipping() || (m_in_bytes ? refuse_byte(std::move(value)) : m_tree.string(value)); }
    bool binary(nlohmann::json::binary_t& value) { return skipping() || m_tree.binary(value); }
    bool start_object(std::size_t size);
    bool key(std::string& key);
    bool end_object() { return leave_skipped() || m_tree.end_object(); }
    bool start_array(std::size_t size);
    bool end_array();
    bool parse_error(std::size_t position, std::string const& token, nlohmann::json::exception const& error)
    {
        m_unreadable = true;
        return m_tree.parse_error(position, token, error);
    }

    std::expected<CommandArgs, std::string> finish(bool parsed) &&;

private:
    // The arguments sit inside the message's envelope or at the top.
    std::size_t args_level() const { return m_form == Form::message ? 1 : 0; }
    bool in_args() const { return m_form == Form::arguments || (m_tree.depth() > 0 && m_tree.key_at(0) == "args"); }
    std::string const& command() const;
    bool at_upload_bytes() const;
    bool cuts_too_deep_fields() const;
    bool skip_too_deep_field();
    bool skipping() const { return m_skipped_levels > 0; }
    bool leave_skipped();
    bool take_byte(std::uint64_t value);
    bool refuse_byte(nlohmann::json value);
    bool refuse_byte_value(std::int64_t value);
    std::string refusal_text() const;

    Form m_form;
    std::string m_command;
    JsonTreeBuilder m_tree;
    bool m_in_bytes { false };
    std::string m_bytes;
    std::string m_byte_refusal;
    bool m_unreadable { false };
    // Containers still open inside a field being skipped as too deep.
    std::size_t m_skipped_levels { 0 };
};

bool ArgumentReader::key(std::string& key)
{
    if (skipping())
        return true;
    // The name comes first so that the arguments can be read for it.
    if (m_form == Form::message && m_tree.depth() == 1 && key == "args" && command().empty())
        return false;
    return m_tree.key(key);
}

std::string const& ArgumentReader::command() const
{
    static std::string const none;
    if (m_form == Form::arguments)
        return m_command;
    if (m_tree.depth() == 0)
        return none;
    auto const& envelope = m_tree.container(0);
    auto found = envelope.find("cmd");
    return found != envelope.end() && found->is_string() ? found->get_ref<std::string const&>() : none;
}

// Where upload_file's request holds its bytes: its member "bytes", or its
// second element in the array form.
bool ArgumentReader::at_upload_bytes() const
{
    auto const level = args_level();
    if (m_tree.depth() != level + 2 || !in_args() || command() != "upload_file")
        return false;
    if (!m_tree.container(level).is_object() || m_tree.key_at(level) != "request")
        return false;
    auto const& request = m_tree.container(level + 1);
    return request.is_object() ? m_tree.key_at(level + 1) == "bytes" : request.size() == 1;
}

// A delete's snapshots only guide the clean-up of its files: one nested too
// deep to read must not stop the delete. Such a `snapshot` or
// `remainingSnapshots` of db_delete_history's request object is read as
// too_deep_value(), and the clean-up then leaves the files alone
// (decisions.md: deep-snapshot-cleanup).
bool ArgumentReader::cuts_too_deep_fields() const
{
    auto const level = args_level();
    if (command() != "db_delete_history" || !in_args() || !m_tree.container(level).is_object()
        || m_tree.key_at(level) != "request" || !m_tree.container(level + 1).is_object())
        return false;
    auto const& field = m_tree.key_at(level + 1);
    return field == "snapshot" || field == "remainingSnapshots";
}

// Called at the depth limit: the field's value so far is replaced, and the
// rest of it is read past.
bool ArgumentReader::skip_too_deep_field()
{
    auto const field_level = args_level() + 2;
    m_skipped_levels = m_tree.depth() - field_level + 1;
    m_tree.replace_open(field_level, too_deep_value());
    return true;
}

bool ArgumentReader::leave_skipped()
{
    if (!skipping())
        return false;
    --m_skipped_levels;
    return true;
}

bool ArgumentReader::start_object(std::size_t size)
{
    if (skipping()) {
        ++m_skipped_levels;
        return true;
    }
    if (m_in_bytes)
        return refuse_byte(nlohmann::json::object());
    if (m_tree.at_depth_limit() && cuts_too_deep_fields())
        return skip_too_deep_field();
    return m_tree.start_object(size);
}

bool ArgumentReader::start_array(std::size_t size)
{
    if (skipping()) {
        ++m_skipped_levels;
        return true;
    }
    if (m_in_bytes)
        return refuse_byte(nlohmann::json::array());
    if (m_tree.at_depth_limit() && cuts_too_deep_fields())
        return skip_too_deep_field();
    if (!at_upload_bytes())
        return m_tree.start_array(size);
    m_in_bytes = true;
    return true;
}

bool ArgumentReader::end_array()
{
    if (leave_skipped())
        return true;
    if (!m_in_bytes)
        return m_tree.end_array();
    m_in_bytes = false;
    return m_tree.add(nlohmann::json::binary(std::vector<std::uint8_t> {}));
}

bool ArgumentReader::take_byte(std::uint64_t value)
{
    if (value > 255) {
        m_byte_refusal = "invalid value: integer `" + std::to_string(value) + "`, expected u8";
        return false;
    }
    m_bytes += static_cast<char>(value);
    return true;
}

bool ArgumentReader::refuse_byte(nlohmann::json value)
{
    m_byte_refusal = invalid_type_text(value, "u8");
    return false;
}

bool ArgumentReader::refuse_byte_value(std::int64_t value)
{
    m_byte_refusal = "invalid value: integer `" + std::to_string(value) + "`, expected u8";
    return false;
}

// A refusal inside an argument is that argument's; anything else means the
// call cannot be read.
std::string ArgumentReader::refusal_text() const
{
    auto const level = args_level();
    bool const in_argument = m_tree.depth() > level && in_args() && m_tree.container(level).is_object();
    if (m_unreadable || !in_argument)
        return std::string(invalid_message);
    auto const& detail = m_byte_refusal.empty() ? m_tree.refusal() : m_byte_refusal;
    return invalid_args_text(command(), m_tree.key_at(level), detail);
}

std::expected<CommandArgs, std::string> ArgumentReader::finish(bool parsed) &&
{
    if (!parsed)
        return std::unexpected(refusal_text());
    auto value = m_tree.take_value();
    if (m_form == Form::arguments)
        return CommandArgs(std::move(m_command), std::move(value), std::move(m_bytes));
    if (!value.is_object() || !value.contains("cmd") || !value["cmd"].is_string())
        return std::unexpected(std::string(invalid_message));
    auto name = value["cmd"].get<std::string>();
    auto args = value.contains("args") ? std::move(value["args"]) : nlohmann::json::object();
    return CommandArgs(std::move(name), std::move(args), std::move(m_bytes));
}

template<typename Input>
std::expected<CommandArgs, std::string> read(Form form, std::string command, Input&& input)
{
    ArgumentReader reader(form, std::move(command));
    bool const parsed = nlohmann::json::sax_parse(std::forward<Input>(input), &reader);
    return std::move(reader).finish(parsed);
}

}

std::expected<CommandArgs, std::string> read_invoke_message(std::string_view text)
{
    return read(Form::message, {}, text);
}

std::expected<CommandArgs, std::string> read_command_arguments(std::string command, std::string_view text)
{
    return read(Form::arguments, std::move(command), text);
}

std::expected<CommandArgs, std::string> read_command_arguments(std::string command, std::istream& text)
{
    return read(Form::arguments, std::move(command), text);
}

}
