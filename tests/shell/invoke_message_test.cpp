/*
 * Feeds the texts of page calls to read_invoke_message, and bare argument objects to
 * read_command_arguments, then compares the command, payload and upload bytes or the exact
 * refusal. Arguments may nest 512 levels, counted from the argument object, and a field may not
 * appear twice; text that is no well-formed call gets one general refusal. Two commands are read
 * specially: "db_delete_history" turns snapshots that are too deep into a marker, and
 * "upload_file" gathers its bytes into one binary value. Where a case has a refusal field, leaving
 * it empty means the text must be read.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/json_text.hpp"
#include "shell/invoke_message.hpp"

namespace tess {

namespace {

std::string nested_arrays(std::size_t depth)
{
    // A depth of 2 gives "[[]]". The text grows by two characters a level, so even 200,000 levels
    // are cheap to build.
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string invalid(std::string_view key, std::string_view command, std::string_view detail)
{
    // The key is the argument the fault lies in, not the faulty field: `id` given twice inside
    // "request" is reported for `request`.
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

}

// Deep arguments overflowed the stack when copied; a field given twice was
// taken silently.
TEST(InvokeMessage, ReadsTheCallOrRefusesIt)
{
    struct Case {
        std::string_view name;
        std::string text;
        std::string command;   // when read
        // The value of "args" alone; a call without it gets an empty object.
        nlohmann::json payload;
        std::string refusal;   // the exact text, when refused
    };
    std::string const too_deep = "nesting deeper than 512 levels";
    // The argument object is the first level, so "request" may hold 511 more: 1 + 511 = 512 is
    // read, 1 + 512 = 513 is refused. The envelope is not counted. A fault outside the arguments,
    // such as a deep "id" beside "args", has no argument to name and gets the general text. The
    // name must come before the arguments, since how they are read depends on the command.
    Case const cases[] = {
        { "name and arguments", R"({"cmd":"db_list_history","args":{"request":{"query":"a"}}})", "db_list_history",
            R"({"request":{"query":"a"}})"_json, {} },
        { "no arguments", R"({"cmd":"get_device_id"})", "get_device_id", nlohmann::json::object(), {} },
        { "other envelope keys ignored", R"({"cmd":"x","id":7,"args":{}})", "x", nlohmann::json::object(), {} },
        { "not JSON", R"({"cmd":"x",)", {}, {}, "invalid invoke message" },
        { "trailing text", R"({"cmd":"x"} {})", {}, {}, "invalid invoke message" },
        { "not an object", R"(["x"])", {}, {}, "invalid invoke message" },
        { "no name", R"({"args":{}})", {}, {}, "invalid invoke message" },
        { "name not a text", R"({"cmd":5,"args":{}})", {}, {}, "invalid invoke message" },
        { "arguments before the name", R"({"args":{},"cmd":"x"})", {}, {}, "invalid invoke message" },
        { "name twice", R"({"cmd":"x","cmd":"y"})", {}, {}, "invalid invoke message" },
        { "deep envelope member", R"({"cmd":"x","id":)" + nested_arrays(600) + "}", {}, {}, "invalid invoke message" },
        { "512 levels of arguments", R"({"cmd":"x","args":{"request":)" + nested_arrays(511) + "}}", "x",
            { { "request", nlohmann::json::parse(nested_arrays(511)) } }, {} },
        { "513 levels of arguments", R"({"cmd":"x","args":{"request":)" + nested_arrays(512) + "}}", {}, {},
            invalid("request", "x", too_deep) },
        { "200,000 levels", R"({"cmd":"db_delete_history","args":{"request":)" + nested_arrays(200'000) + "}}", {}, {},
            invalid("request", "db_delete_history", too_deep) },
        { "deep arguments that are no object", R"({"cmd":"x","args":)" + nested_arrays(1000) + "}", {}, {},
            "invalid invoke message" },
        { "field twice", R"({"cmd":"db_delete_history","args":{"request":{"id":"a","id":"b"}}})", {}, {},
            invalid("request", "db_delete_history", "duplicate field `id`") },
        { "field twice in a nested record", R"({"cmd":"x","args":{"task":{"a":{"id":1,"id":1}}}})", {}, {},
            invalid("task", "x", "duplicate field `id`") },
        { "argument twice", R"({"cmd":"x","args":{"request":1,"request":2}})", {}, {},
            invalid("request", "x", "duplicate field `request`") },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = read_invoke_message(c.text);
        if (c.refusal.empty()) {
            ASSERT_TRUE(call) << call.error();
            EXPECT_EQ(call->command(), c.command);
            EXPECT_EQ(call->payload(), c.payload);
        } else {
            ASSERT_FALSE(call);
            EXPECT_EQ(call.error(), c.refusal);
        }
    }
}

// A snapshot saved at the deepest a save allows made every later delete, which
// sends it among the kept snapshots, one level too deep: every delete failed.
TEST(InvokeMessage, ReadsADeletesSnapshotsTooDeepAsAMarker)
{
    // The two closing braces end "args" and the envelope. The request goes in as it stands, so a
    // case can pass broken text.
    auto const message = [](std::string const& command, std::string const& request) {
        return R"({"cmd":")" + command + R"(","args":{"request":)" + request + "}}";
    };
    auto const read = [](nlohmann::json request) { return nlohmann::json { { "request", std::move(request) } }; };
    // A reader that recursed once for each level would risk exhausting the stack at this depth.
    auto const deep_array = nested_arrays(200'000);
    struct Case {
        std::string_view name;
        std::string text;
        nlohmann::json payload; // when read
        std::string refusal;
    };
    // "request" is itself a level here, so a snapshot may be 510 deep: 2 + 510 = 512 is read
    // whole, 2 + 511 = 513 becomes the marker. The marker replaces the whole field: one deep entry
    // in "remainingSnapshots" takes the shallow {} with it. Text passed over is still checked for
    // syntax, and a second "snapshot" after it still counts as a duplicate. Other fields and
    // commands are refused as usual.
    Case const cases[] = {
        { "kept snapshots", message("db_delete_history", R"({"remainingSnapshots":[{},)" + deep_array + R"(],"id":"a"})"),
            read({ { "remainingSnapshots", too_deep_value() }, { "id", "a" } }), {} },
        { "deleted snapshot", message("db_delete_history", R"({"id":"a","snapshot":{"x":)" + deep_array + "}}"),
            read({ { "id", "a" }, { "snapshot", too_deep_value() } }), {} },
        { "at the limit, read whole", message("db_delete_history", R"({"snapshot":)" + nested_arrays(510) + "}"),
            read({ { "snapshot", nlohmann::json::parse(nested_arrays(510)) } }), {} },
        { "one level past it", message("db_delete_history", R"({"snapshot":)" + nested_arrays(511) + "}"),
            read({ { "snapshot", too_deep_value() } }), {} },
        { "another field", message("db_delete_history", R"({"id":)" + deep_array + "}"), {},
            invalid("request", "db_delete_history", "nesting deeper than 512 levels") },
        { "another command", message("db_upsert_history", R"({"snapshot":)" + deep_array + "}"), {},
            invalid("request", "db_upsert_history", "nesting deeper than 512 levels") },
        { "the field again", message("db_delete_history", R"({"snapshot":)" + deep_array + R"(,"snapshot":1})"), {},
            invalid("request", "db_delete_history", "duplicate field `snapshot`") },
        { "broken inside", message("db_delete_history", R"({"snapshot":)" + std::string(1000, '[') + "}}"), {},
            "invalid invoke message" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = read_invoke_message(c.text);
        if (c.refusal.empty()) {
            ASSERT_TRUE(call) << call.error();
            EXPECT_EQ(call->payload(), c.payload);
        } else {
            ASSERT_FALSE(call);
            EXPECT_EQ(call.error(), c.refusal);
        }
    }
}

// The bytes of an upload became one JSON value each (64 bytes of memory per
// byte); they are read into one buffer as the text is parsed.
TEST(InvokeMessage, ReadsUploadBytesIntoABuffer)
{
    struct Case {
        std::string_view name;
        std::string request;
        std::string bytes;
    };
    // The fields may come in either order, or as an array with the name first and the bytes
    // second. The explicit length 3 is needed because the first byte is NUL, which would end a
    // plain literal.
    Case const cases[] = {
        { "object form", R"({"name":"a.png","bytes":[0,255,10]})", std::string("\x00\xff\n", 3) },
        { "array form", R"(["a.png",[1,2]])", "\x01\x02" },
        { "empty", R"({"bytes":[],"name":"a.png"})", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = read_invoke_message(R"({"cmd":"upload_file","args":{"request":)" + c.request + "}}");
        ASSERT_TRUE(call) << call.error();
        EXPECT_EQ(call->upload_bytes(), c.bytes);
        auto const& request = call->payload()["request"];
        // Matching bytes alone would not show how they are held; is_binary proves that the payload
        // has the buffer in place of an array, even when it is empty.
        EXPECT_TRUE((request.is_object() ? request["bytes"] : request[1]).is_binary());
    }

    // Another command's "bytes" is an ordinary value.
    auto other = read_invoke_message(R"({"cmd":"x","args":{"request":{"bytes":[1,2]}}})");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->payload()["request"]["bytes"], nlohmann::json({ 1, 2 }));
    // The buffer belongs to "upload_file" alone, so there is nothing to return although "bytes" is
    // present.
    EXPECT_EQ(other->upload_bytes(), "");
}

TEST(InvokeMessage, RefusesUploadBytesWithTheDecodersTexts)
{
    struct Case {
        std::string_view name;
        std::string_view bytes;
        std::string_view detail;
    };
    // 255 is read in the test above, so 256 is the first value past the range. The type follows
    // how the number is written: 1.0 is refused as floating point though it is whole. The huge
    // case is the largest unsigned 64-bit integer and must appear in the text without wrapping.
    Case const cases[] = {
        { "256", "[1,256]", "invalid value: integer `256`, expected u8" },
        { "huge", "[18446744073709551615]", "invalid value: integer `18446744073709551615`, expected u8" },
        { "-1", "[-1]", "invalid value: integer `-1`, expected u8" },
        { "1.5", "[1.5]", "invalid type: floating point `1.5`, expected u8" },
        { "1.0", "[1.0]", "invalid type: floating point `1.0`, expected u8" },
        { "text", R"(["1"])", "invalid type: string \"1\", expected u8" },
        { "null", "[null]", "invalid type: null, expected u8" },
        { "boolean", "[true]", "invalid type: boolean `true`, expected u8" },
        { "array", "[[1]]", "invalid type: sequence, expected u8" },
        { "object", "[{}]", "invalid type: map, expected u8" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = read_invoke_message(
            R"({"cmd":"upload_file","args":{"request":{"name":"a.png","bytes":)" + std::string(c.bytes) + "}}}");
        ASSERT_FALSE(call);
        EXPECT_EQ(call.error(), invalid("request", "upload_file", c.detail));
    }
}

TEST(InvokeMessage, ArgumentsGivenApartAreReadTheSameWay)
{
    // Here the command name comes as a parameter and the text is the argument object alone, given
    // as a stream or as a string.
    std::istringstream upload(R"({"request":{"name":"a.png","bytes":[7,8]}})");
    auto call = read_command_arguments("upload_file", upload);
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->command(), "upload_file");
    EXPECT_EQ(call->upload_bytes(), "\x07\x08");

    std::istringstream deep(R"({"request":)" + nested_arrays(100'000) + "}");
    EXPECT_EQ(read_command_arguments("db_delete_history", deep).error(),
        invalid("request", "db_delete_history", "nesting deeper than 512 levels"));
    // One object and 511 arrays make 512 levels, the same limit as inside a message; the next call
    // adds one level and is refused.
    EXPECT_EQ(read_command_arguments("x", R"({"request":)" + nested_arrays(511) + "}")->payload()["request"],
        nlohmann::json::parse(nested_arrays(511)));
    EXPECT_EQ(read_command_arguments("x", R"({"request":)" + nested_arrays(512) + "}").error(),
        invalid("request", "x", "nesting deeper than 512 levels"));
    // The repeated name is itself an argument here, so it appears both as the key and as the
    // field.
    EXPECT_EQ(read_command_arguments("x", R"({"id":1,"id":2})").error(), invalid("id", "x", "duplicate field `id`"));
    EXPECT_EQ(read_command_arguments("x", "{").error(), "invalid invoke message");
}

}
