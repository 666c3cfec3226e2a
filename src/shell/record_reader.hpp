#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess {

// Declarative readers for the records commands take. A record arrives as a
// JSON object keyed by field name (unknown keys ignored) or as an array of
// its fields in declared order. Rejections carry the decoder texts the page
// sees ("missing field `id`", "invalid type: integer `5`, expected a string").

enum class FieldType {
    text,
    path_or_url, // a text without NUL: the C layer would cut it there, after the checks saw it whole
    boolean,
    i32,
    i64,
    u32,
    u64,
    f64,
    text_list,
    path_or_url_list,
    json,    // any JSON value, taken as it stands
    object,  // a JSON object of any values
    text_map, // a JSON object of texts
    record,  // a nested record: FieldRule::record
    record_list,
    // An upload's byte array, which the argument reader decodes into a
    // buffer of its own while parsing (CommandArgs::upload_bytes); the
    // record holds only a marker where it stood.
    bytes,
};

enum class Presence {
    required, // absent: "missing field"; null: a type error
    optional, // absent or null: none
    defaulted, // absent: none; null: a type error
};

struct RecordShape;

struct FieldRule {
    std::string_view name;
    FieldType type;
    Presence presence { Presence::required };
    RecordShape const* record { nullptr };
};

struct RecordShape {
    std::string_view name;
    std::span<FieldRule const> fields;
};

// A decoded record: every field present has the declared type.
class Record {
public:
    explicit Record(nlohmann::json fields)
        : m_fields(std::move(fields))
    {
    }

    bool has(std::string_view name) const;
    std::string text(std::string_view name) const;
    std::optional<std::string> optional_text(std::string_view name) const;
    bool boolean(std::string_view name) const;
    std::optional<bool> optional_boolean(std::string_view name) const;
    std::int64_t integer(std::string_view name) const;
    std::optional<std::int64_t> optional_integer(std::string_view name) const;
    double number(std::string_view name) const;
    std::optional<double> optional_number(std::string_view name) const;
    std::vector<std::string> text_list(std::string_view name) const;
    // The value as given; null when absent.
    nlohmann::json const& json(std::string_view name) const;
    Record record(std::string_view name) const;
    std::optional<Record> optional_record(std::string_view name) const;
    std::vector<Record> records(std::string_view name) const;

private:
    nlohmann::json m_fields;
};

// Rejections are the decoder's description of why the value does not fit.
std::expected<Record, std::string> read_record(nlohmann::json const& value, RecordShape const&);

// "invalid type: <what value is>, expected <expected>".
std::string invalid_type_text(nlohmann::json const& value, std::string_view expected);

// Refuses a path or URL holding NUL, with the decoder's text for a value
// that does not fit.
std::expected<void, std::string> check_path_or_url(std::string const& text);

}
