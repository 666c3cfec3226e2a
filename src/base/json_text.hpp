#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess {

// JSON from outside deeper than this never becomes a tree.
// nlohmann copies, compares and writes values recursively, and a stack
// overflow ends the process (see decisions.md: json-depth).
inline constexpr std::size_t max_json_depth = 512;

// JSON from outside that would become more values than this (each
// container, string, number, … counts) never becomes a tree: 8 MiB of
// `[{},{},…]` make some 300 MiB of nodes (see decisions.md: json-depth).
inline constexpr std::size_t max_json_values = 1'000'000;

// Reads one JSON text from outside (feeds, hot lists, gateway and tool
// answers). The error is nlohmann's text for a syntax error, or says the
// nesting is too deep or the values too many; both are found by a pass that
// builds nothing. A key given twice keeps its last value, as nlohmann's own
// parse does.
std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text);

// Reads a JSON text the program stored itself (snapshots): bounded in depth
// alone, so whatever was saved reads back.
std::expected<nlohmann::json, std::string> parse_stored_json_text(std::string_view text);

// Stands where a reader kept going past a value nested too deep to become a
// tree: a binary value, which no JSON text makes.
nlohmann::json too_deep_value();
bool is_too_deep_value(nlohmann::json const&);

enum class DuplicateKeys {
    keep_last,
    refuse, // "duplicate field `id`", the decoder's text
};

// Builds a value from nlohmann's parse events (its SAX interface) without
// recursion, stopping at the first container deeper than max_json_depth.
// Readers with rules of their own wrap it and pass the events on.
class JsonTreeBuilder {
public:
    // `outer_levels` containers around the value (an envelope) do not count
    // towards the depth limit.
    explicit JsonTreeBuilder(DuplicateKeys duplicates, std::size_t outer_levels = 0)
        : m_duplicates(duplicates)
        , m_outer_levels(outer_levels)
    {
    }

    // The events; false stops the parse, and refusal() says why.
    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(std::int64_t value) { return add(value); }
    bool number_unsigned(std::uint64_t value) { return add(value); }
    bool number_float(double value, std::string const&) { return add(value); }
    bool string(std::string& value) { return add(std::move(value)); }
    bool binary(nlohmann::json::binary_t& value) { return add(nlohmann::json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(nlohmann::json::object()); }
    bool key(std::string& key);
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(nlohmann::json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, std::string const&, nlohmann::json::exception const& error);

    // Puts a whole value where the next one goes.
    bool add(nlohmann::json value);

    // Whether the next container would be refused as too deep.
    bool at_depth_limit() const { return m_open.size() >= max_json_depth + m_outer_levels; }
    // Closes the container open at `level` and every one inside it, and
    // puts `value` in its place.
    void replace_open(std::size_t level, nlohmann::json value);

    // How many containers are open; the next value goes into the innermost.
    std::size_t depth() const { return m_open.size(); }
    // The container open at `level` (0 is the outermost) and, when it is an
    // object, the key its next member is read under.
    nlohmann::json const& container(std::size_t level) const { return *m_open[level].container; }
    std::string const& key_at(std::size_t level) const { return m_open[level].key; }

    std::string const& refusal() const { return m_refusal; }
    nlohmann::json take_value() { return std::move(m_root); }

private:
    struct Open {
        nlohmann::json* container;
        std::string key;
    };

    nlohmann::json* place(nlohmann::json value);
    bool open(nlohmann::json container);
    bool close();

    DuplicateKeys m_duplicates;
    std::size_t m_outer_levels;
    nlohmann::json m_root;
    std::vector<Open> m_open;
    std::string m_refusal;
};

}
