#pragma once

#include <string>
#include <string_view>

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

}
