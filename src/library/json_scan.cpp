#include "library/json_scan.hpp"

#include <cstring>
#include <nlohmann/json.hpp>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "base/json_text.hpp"

namespace tess {

namespace {

struct StringVisitor : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, StringVisitor> {
    std::function<void(std::string_view)> const* on_string { nullptr };

    bool String(char const* text, rapidjson::SizeType length, bool)
    {
        if (on_string)
            (*on_string)(std::string_view(text, length));
        return true;
    }
};

// RapidJSON's event reader is several times faster than nlohmann's. It
// treats a NUL byte as the end of input, so texts holding one are never
// given to it.
bool fast_scan(std::string_view text, std::function<void(std::string_view)> const* on_string)
{
    if (std::memchr(text.data(), 0, text.size()) != nullptr)
        return false;
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    StringVisitor visitor;
    visitor.on_string = on_string;
    constexpr unsigned flags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    return !reader.Parse<flags>(stream, visitor).IsError();
}

// Depth is bounded: the value was read under the nesting limit.
void call_for_strings(nlohmann::json const& value, std::function<void(std::string_view)> const& on_string)
{
    if (value.is_string()) {
        on_string(value.get_ref<std::string const&>());
    } else if (value.is_structured()) {
        for (auto const& element : value)
            call_for_strings(element, on_string);
    }
}

}

bool is_whole_json_value(std::string_view text)
{
    // What RapidJSON refuses gets nlohmann's verdict, the one
    // db_json_to_value gives.
    return fast_scan(text, nullptr) || nlohmann::json::accept(text);
}

StoredStrings for_each_stored_string(std::string_view text, std::function<void(std::string_view)> const& on_string)
{
    if (fast_scan(text, &on_string))
        return StoredStrings::read;
    // What RapidJSON refuses (a number out of its range, say) a tree may hold.
    if (auto value = parse_stored_json_text(text)) {
        call_for_strings(*value, on_string);
        return StoredStrings::read;
    }
    return nlohmann::json::accept(text) ? StoredStrings::too_deep : StoredStrings::read;
}

}
