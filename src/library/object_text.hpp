#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tess {

// Writes a JSON object with its members in the order they are added, for
// records whose keys have a declared order.
class ObjectText {
public:
    ObjectText& add(std::string_view key, nlohmann::json const& value);
    // `json_text` must be valid JSON.
    ObjectText& add_text(std::string_view key, std::string_view json_text);
    // The object as a value that dump_json writes as it stands.
    nlohmann::json value() const;

private:
    void add_key(std::string_view key);

    std::string m_text { "{" };
};

// The stored text when it is one whole JSON value, else "{}": what
// db_json_to_value gives, without building the value.
std::string stored_json_text(std::string_view text);

// JSON text written straight into the bytes a text value holds, so a large
// answer is handed over without another copy (and the page faults of one).
class JsonTextBuffer {
public:
    JsonTextBuffer& operator+=(std::string_view text);
    JsonTextBuffer& operator+=(char c);
    std::size_t size() const { return m_bytes.size(); }
    void reserve(std::size_t size);
    // The text as a value dump_json writes as it stands; the buffer is emptied.
    nlohmann::json take_value();

private:
    std::vector<std::uint8_t> m_bytes;
};

// Appends what stored_json_text gives. `valid_for_sqlite` is SQLite's
// json_valid of the text: where that verdict is also nlohmann's, the text
// is copied without being parsed again.
void append_stored_json_text(JsonTextBuffer& out, std::string_view text, bool valid_for_sqlite);

// Appends the text as a JSON string, byte for byte as dump_json writes it.
void append_json_string(JsonTextBuffer& out, std::string_view text);

}
