/*
 * Reads typed arguments out of one call's JSON payload and turns failures into rejections that
 * name the command and key. The readers share find for the lookup, then check the type and finally
 * the content. Required readers reject an absent key, while optional ones take an absent key or a
 * JSON null as no value.
 */
#include "shell/command_args.hpp"

#include "base/try.hpp"

namespace tess {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail)
{
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

nlohmann::json const* CommandArgs::find(std::string_view key) const
{
    // A bytes payload is stored as JSON null, so it ends here too and looks like an absent key.
    // The pointer returned below points into m_payload and lives no longer than it.
    if (!m_payload.is_object())
        return nullptr;
    auto found = m_payload.find(key);
    return found == m_payload.end() ? nullptr : &*found;
}

CommandRejection CommandArgs::reject(std::string_view key, std::string const& detail) const
{
    return CommandRejection::invalid_args(invalid_args_text(m_command, key, detail));
}

CommandRejection CommandArgs::missing(std::string_view key) const
{
    // Separates a key left out of an object from a payload that could not hold keys at all.
    if (m_is_bytes)
        return reject(key, "command " + m_command + " expected a value for key " + std::string(key)
                + " but the IPC call used a bytes payload");
    return reject(key, "command " + m_command + " missing required key " + std::string(key));
}

ArgResult<std::string> CommandArgs::required_text(std::string_view key) const
{
    auto const* value = find(key);
    if (!value)
        return std::unexpected(missing(key));
    if (!value->is_string())
        return std::unexpected(reject(key, invalid_type_text(*value, "a string")));
    return value->get<std::string>();
}

ArgResult<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const
{
    // Needed before the lookup: find returns null for a bytes payload, which would otherwise pass
    // as an omitted argument.
    if (m_is_bytes)
        return std::unexpected(missing(key));
    auto const* value = find(key);
    // Only absence and null mean no value; a number or an object is still rejected below, and an
    // empty string is returned as a value.
    if (!value || value->is_null())
        return std::optional<std::string> {};
    if (!value->is_string())
        return std::unexpected(reject(key, invalid_type_text(*value, "a string")));
    return value->get<std::string>();
}

ArgResult<std::string> CommandArgs::required_path_or_url(std::string_view key) const
{
    auto text = TRY(required_text(key));
    // The check only accepts or refuses; the text goes back to the caller unchanged.
    auto checked = check_path_or_url(text);
    if (!checked)
        return std::unexpected(reject(key, checked.error()));
    return text;
}

ArgResult<std::optional<std::string>> CommandArgs::optional_path_or_url(std::string_view key) const
{
    auto text = TRY(optional_text(key));
    if (!text)
        return text;
    auto checked = check_path_or_url(*text);
    if (!checked)
        return std::unexpected(reject(key, checked.error()));
    return text;
}

ArgResult<Record> CommandArgs::record(std::string_view key, RecordShape const& shape) const
{
    auto const* value = find(key);
    if (!value)
        return std::unexpected(missing(key));
    // A JSON null is not treated as absent here, unlike in optional_record, but is handed to
    // read_record like any other value.
    auto record = read_record(*value, shape);
    if (!record)
        return std::unexpected(reject(key, record.error()));
    return std::move(*record);
}

ArgResult<std::optional<Record>> CommandArgs::optional_record(std::string_view key, RecordShape const& shape) const
{
    if (m_is_bytes)
        return std::unexpected(missing(key));
    auto const* value = find(key);
    if (!value || value->is_null())
        return std::optional<Record> {};
    auto record = read_record(*value, shape);
    if (!record)
        return std::unexpected(reject(key, record.error()));
    return std::optional<Record>(std::move(*record));
}

}
