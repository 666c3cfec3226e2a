/*
 * Checks JSON values against a declared shape and builds a Record that is then queried by field
 * name. read_record walks the shape, read_field settles null and leaves the rest to check_field,
 * and normalise rewrites nested records as objects. Nested shapes go back through read_record, so
 * the same rules hold at each depth. The first misfit ends the read with its text, and no partial
 * Record is returned. Nulls are not stored at the top of a record, so accessors see a null field
 * and an absent one alike.
 */
#include "shell/record_reader.hpp"

#include <algorithm>
#include <limits>

#include "base/try.hpp"

namespace tess {

namespace {

// Escapes the quote, the backslash and four control characters; other bytes pass as they are. A
// NUL becomes the two characters \0, so it shows in the message and cannot end it early where it
// is printed as a C string.
std::string debug_string(std::string const& text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// A whole number must still read as floating point in the message, so text with neither a point
// nor an exponent gains ".0".
std::string float_text(double value)
{
    auto text = nlohmann::json(value).dump();
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

// Booleans, numbers and strings are shown with their content, arrays and objects by kind alone, so
// the message does not grow with them. Binary values fall to the default.
std::string unexpected_text(nlohmann::json const& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string: return "string " + debug_string(value.get<std::string>());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
    }
}

std::string type_name(FieldType type)
{
    switch (type) {
    case FieldType::text:
    case FieldType::path_or_url: return "a string";
    case FieldType::boolean: return "a boolean";
    case FieldType::i32: return "i32";
    case FieldType::i64: return "i64";
    case FieldType::u32: return "u32";
    case FieldType::u64: return "u64";
    case FieldType::f64: return "f64";
    case FieldType::text_list:
    case FieldType::path_or_url_list:
    case FieldType::record_list:
    case FieldType::bytes: return "a sequence";
    case FieldType::object:
    case FieldType::text_map: return "a map";
    default: return "a value";
    }
}

// A wrong kind and a number out of range get different texts. JSON 5.0 is a float and so an
// invalid type here, though it is whole. For u32, 4294967296 passes the kind test, exceeds
// 4294967295 and gives "invalid value: integer `4294967296`, expected u32".
std::expected<void, std::string> check_integer(nlohmann::json const& value, FieldType type)
{
    if (!value.is_number_integer())
        return std::unexpected(invalid_type_text(value, type_name(type)));
    // The bounds reach from the lowest i64 to the highest u64, which no 64-bit integer type spans,
    // hence long double. It holds them exactly where its mantissa has 64 bits, as on x86-64 Linux.
    auto [low, high] = [&]() -> std::pair<long double, long double> {
        switch (type) {
        case FieldType::i32: return { std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max() };
        case FieldType::u32: return { 0, std::numeric_limits<std::uint32_t>::max() };
        case FieldType::u64: return { 0, std::numeric_limits<std::uint64_t>::max() };
        default: return { std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max() };
        }
    }();
    // Read as signed, an unsigned 18446744073709551615 would turn into -1 and be measured against
    // the wrong bound.
    long double number = value.is_number_unsigned() ? static_cast<long double>(value.get<std::uint64_t>())
                                                     : static_cast<long double>(value.get<std::int64_t>());
    if (number < low || number > high)
        return std::unexpected("invalid value: integer `" + value.dump() + "`, expected " + type_name(type));
    return {};
}

using Check = std::expected<void, std::string>;

Check expect_type(bool matches, nlohmann::json const& value, std::string_view expected)
{
    if (!matches)
        return std::unexpected(invalid_type_text(value, expected));
    return {};
}

Check check_text(nlohmann::json const& value)
{
    return expect_type(value.is_string(), value, "a string");
}

Check check_path_or_url_text(nlohmann::json const& value)
{
    // The type check has to come first, because get_ref throws on a value that is not a string.
    TRY(check_text(value));
    return check_path_or_url(value.get_ref<std::string const&>());
}

Check check_record(nlohmann::json const& value, RecordShape const& shape)
{
    // Reads the nested record for its verdict alone and drops the result; normalise reads it again
    // for the form that is stored.
    TRY(read_record(value, shape));
    return {};
}

// A sequence whose every element passes `check_element`.
template<typename CheckElement>
Check check_each(nlohmann::json const& value, CheckElement const& check_element)
{
    TRY(expect_type(value.is_array(), value, "a sequence"));
    for (auto const& element : value)
        TRY(check_element(element));
    return {};
}

Check check_text_map(nlohmann::json const& value)
{
    TRY(expect_type(value.is_object(), value, "a map"));
    for (auto const& [key, element] : value.items())
        TRY(check_text(element));
    return {};
}

// f64 accepts integers too, since is_number covers both. The two record types dereference
// field.record, so their rules must name a shape.
Check check_field(nlohmann::json const& value, FieldRule const& field)
{
    switch (field.type) {
    case FieldType::text: return check_text(value);
    case FieldType::path_or_url: return check_path_or_url_text(value);
    case FieldType::boolean: return expect_type(value.is_boolean(), value, "a boolean");
    case FieldType::i32:
    case FieldType::i64:
    case FieldType::u32:
    case FieldType::u64: return check_integer(value, field.type);
    case FieldType::f64: return expect_type(value.is_number(), value, "f64");
    case FieldType::text_list: return check_each(value, check_text);
    case FieldType::path_or_url_list: return check_each(value, check_path_or_url_text);
    // Parsing JSON text yields no binary value, so a plain array of numbers is refused here.
    case FieldType::bytes: return expect_type(value.is_binary(), value, "a sequence");
    case FieldType::json: return {};
    case FieldType::object: return expect_type(value.is_object(), value, "a map");
    case FieldType::text_map: return check_text_map(value);
    case FieldType::record: return check_record(value, *field.record);
    case FieldType::record_list:
        return check_each(value, [&](nlohmann::json const& element) { return check_record(element, *field.record); });
    }
    return {};
}

std::expected<nlohmann::json, std::string> read_field(nlohmann::json const& value, FieldRule const& field)
{
    // Null means none for optional fields alone. Otherwise it goes on to check_field, where each
    // type but json refuses it.
    if (value.is_null() && field.presence == Presence::optional)
        return nlohmann::json();
    TRY(check_field(value, field));
    return value;
}

// Nested records are stored in their object form so accessors see one shape.
nlohmann::json normalise(nlohmann::json const& value, FieldRule const& field)
{
    if (value.is_null())
        return value;
    // value() does not throw here, as check_field has accepted the same value against the same
    // shape. The empty name asks for all the fields, and the return copies them before the
    // temporary Record is destroyed.
    if (field.type == FieldType::record)
        return read_record(value, *field.record).value().json("");
    if (field.type == FieldType::record_list) {
        auto list = nlohmann::json::array();
        // The element's rule differs from the list's in its type alone, which sends it through the
        // record branch above.
        for (auto const& element : value)
            list.push_back(normalise(element, FieldRule { field.name, FieldType::record, field.presence, field.record }));
        return list;
    }
    return value;
}

std::string element_count_text(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " element" : " elements");
}

}

std::string invalid_type_text(nlohmann::json const& value, std::string_view expected)
{
    return "invalid type: " + unexpected_text(value) + ", expected " + std::string(expected);
}

std::expected<void, std::string> check_path_or_url(std::string const& text)
{
    // find covers the string's full length, so text after a first NUL is searched as well.
    if (text.find('\0') != std::string::npos)
        return std::unexpected("invalid value: " + unexpected_text(text) + ", expected a path or URL without NUL");
    return {};
}

std::expected<Record, std::string> read_record(nlohmann::json const& value, RecordShape const& shape)
{
    nlohmann::json fields = nlohmann::json::object();
    auto const expected_name = "struct " + std::string(shape.name);
    if (value.is_array()) {
        auto const arity = shape.fields.size();
        // Position decides the field, so optional and defaulted fields need a slot too. With three
        // declared fields, an array of two stops at index 2 with "invalid length 2" and "3
        // elements" in the text. A bad element before the gap is reported first.
        for (std::size_t index = 0; index < arity; ++index) {
            if (index >= value.size())
                return std::unexpected("invalid length " + std::to_string(index) + ", expected " + expected_name
                    + " with " + element_count_text(arity));
            auto const& field = shape.fields[index];
            auto read = TRY(read_field(value[index], field));
            if (!read.is_null())
                fields[std::string(field.name)] = normalise(read, field);
        }
        // Surplus elements are refused once the declared ones have passed: four values for three
        // fields give "invalid length 4".
        if (value.size() > arity)
            return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
        return Record(std::move(fields));
    }
    if (!value.is_object())
        return std::unexpected(invalid_type_text(value, expected_name));

    // Present fields are checked in key order (the order a sorted map hands
    // them to the decoder), then missing ones in declared order.
    std::vector<FieldRule const*> present;
    // Walking the shape, not the value, is what lets unknown keys pass unnoticed. Sorting moves
    // these pointers only, so the shape keeps its declared order for the last loop.
    for (auto const& field : shape.fields) {
        if (value.contains(field.name))
            present.push_back(&field);
    }
    std::ranges::sort(present, [](auto const* a, auto const* b) { return a->name < b->name; });
    for (auto const* field : present) {
        auto read = TRY(read_field(value.at(field->name), *field));
        if (!read.is_null())
            fields[std::string(field->name)] = normalise(read, *field);
    }
    // The test asks the input, not `fields`: a required json field given as null was accepted
    // above but not stored, and it does not count as missing.
    for (auto const& field : shape.fields) {
        if (field.presence == Presence::required && !value.contains(field.name))
            return std::unexpected("missing field `" + std::string(field.name) + "`");
    }
    return Record(std::move(fields));
}

// Also false for a field that was given as null, since read_record leaves nulls out.
bool Record::has(std::string_view name) const
{
    return m_fields.contains(name);
}

// The reference points into this Record and must not outlive it, except for an absent name, which
// gives one shared null. An empty name gives the whole object, as normalise needs.
nlohmann::json const& Record::json(std::string_view name) const
{
    static nlohmann::json const null_value;
    if (name.empty())
        return m_fields;
    auto found = m_fields.find(name);
    return found == m_fields.end() ? null_value : *found;
}

// Absent and empty text look the same here; optional_text tells them apart.
std::string Record::text(std::string_view name) const
{
    return optional_text(name).value_or("");
}

std::optional<std::string> Record::optional_text(std::string_view name) const
{
    auto const& value = json(name);
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

bool Record::boolean(std::string_view name) const
{
    return optional_boolean(name).value_or(false);
}

std::optional<bool> Record::optional_boolean(std::string_view name) const
{
    auto const& value = json(name);
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

std::int64_t Record::integer(std::string_view name) const
{
    return optional_integer(name).value_or(0);
}

std::optional<std::int64_t> Record::optional_integer(std::string_view name) const
{
    auto const& value = json(name);
    if (!value.is_number_integer())
        return std::nullopt;
    // Values above the i64 maximum are clamped: a u64 field holding 18446744073709551615 reads as
    // 9223372036854775807, where a bare cast would give -1.
    if (value.is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    return value.get<std::int64_t>();
}

double Record::number(std::string_view name) const
{
    return optional_number(name).value_or(0.0);
}

// Integers are converted too, matching the f64 check; beyond 2^53 they may be rounded.
std::optional<double> Record::optional_number(std::string_view name) const
{
    auto const& value = json(name);
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

std::vector<std::string> Record::text_list(std::string_view name) const
{
    auto const& value = json(name);
    if (!value.is_array())
        return {};
    // This throws if an element is not a string, so the name must be that of a list checked as
    // texts.
    return value.get<std::vector<std::string>>();
}

Record Record::record(std::string_view name) const
{
    // An absent record becomes an empty one, whose accessors give their fallbacks; optional_record
    // keeps the difference.
    return Record(json(name).is_object() ? json(name) : nlohmann::json::object());
}

std::optional<Record> Record::optional_record(std::string_view name) const
{
    if (!json(name).is_object())
        return std::nullopt;
    return Record(json(name));
}

std::vector<Record> Record::records(std::string_view name) const
{
    std::vector<Record> list;
    // An absent list is null, which nlohmann iterates zero times. Elements given as arrays are
    // objects by now, because normalise rewrote them.
    for (auto const& element : json(name))
        list.emplace_back(element);
    return list;
}

}
