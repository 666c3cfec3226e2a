#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/desktop_tool_error.hpp"
#include "shell/record_reader.hpp"

namespace tess {

// Why a call was refused: an argument that does not decode, or the command's
// own DesktopToolError. Either way the page receives one text; the kind
// ("invalid_args" or the error's kind name) is for the event log.
struct CommandRejection {
    std::string kind;
    std::string text;

    CommandRejection(DesktopToolError const& error) // NOLINT: converts so TRY passes errors through.
        : kind(error.kind_name())
        , text(error.text())
    {
    }
    static CommandRejection invalid_args(std::string text) { return CommandRejection(std::move(text)); }

private:
    explicit CommandRejection(std::string message)
        : kind("invalid_args")
        , text(std::move(message))
    {
    }
};

template<typename T>
using ArgResult = std::expected<T, CommandRejection>;

// "invalid args `key` for command `name`: <detail>".
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail);

// The payload of one invocation and the readers for its arguments. Each
// reader rejects with "invalid args `key` for command `name`: <detail>".
class CommandArgs {
public:
    CommandArgs(std::string command, nlohmann::json payload, std::string upload_bytes = {})
        : m_command(std::move(command))
        , m_payload(std::move(payload))
        , m_upload_bytes(std::move(upload_bytes))
    {
    }
    // A raw byte payload, which no command accepts.
    static CommandArgs bytes(std::string command)
    {
        CommandArgs args(std::move(command), nullptr);
        args.m_is_bytes = true;
        return args;
    }

    std::string const& command() const { return m_command; }
    nlohmann::json const& payload() const { return m_payload; }
    // The bytes of upload_file's request, which the argument reader decodes
    // as it parses: one JSON value per byte would take 64 times the file.
    std::string const& upload_bytes() const { return m_upload_bytes; }

    ArgResult<std::string> required_text(std::string_view key) const;
    ArgResult<std::optional<std::string>> optional_text(std::string_view key) const;
    // Texts that name a file or a URL, refused when they hold NUL.
    ArgResult<std::string> required_path_or_url(std::string_view key) const;
    ArgResult<std::optional<std::string>> optional_path_or_url(std::string_view key) const;
    ArgResult<Record> record(std::string_view key, RecordShape const&) const;
    ArgResult<std::optional<Record>> optional_record(std::string_view key, RecordShape const&) const;

private:
    nlohmann::json const* find(std::string_view key) const;
    CommandRejection reject(std::string_view key, std::string const& detail) const;
    CommandRejection missing(std::string_view key) const;

    std::string m_command;
    nlohmann::json m_payload;
    std::string m_upload_bytes;
    bool m_is_bytes { false };
};

}
