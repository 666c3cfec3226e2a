/*
 * Checks how commands are looked up, given their arguments, run and answered. A table of small
 * handlers echoes its arguments, fails, throws or blocks, and a dispatcher runs each one either on
 * the calling thread or as a task. The answer arrives through a callback, which the fixture turns
 * into a blocking call. Failures are followed along both their paths, the text given to the page
 * and the line in the event log. The last two tests leave the small table and look at the
 * program's real commands.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <semaphore>
#include <set>
#include <sstream>
#include <thread>

#include "app/all_commands.hpp"
#include "base/try.hpp"
#include "shell/dispatcher.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

// The order of the fields is part of the contract: a record sent as an array is filled by
// position, so ["a","t"] gives id "a" and title "t".
FieldRule const pair_fields[] = {
    { "id", FieldType::text },
    { "title", FieldType::text },
};
// The name is visible to callers, since type errors read "expected struct PairRequest".
RecordShape const pair_shape { "PairRequest", pair_fields };

// One field for each kind of presence. An optional field may be absent or null, while a defaulted
// one may be absent but refuses null. Either way a field that was not given is missing from the
// echoed record.
FieldRule const mixed_fields[] = {
    { "name", FieldType::text },
    { "limit", FieldType::u32, Presence::optional },
    { "flag", FieldType::boolean, Presence::defaulted },
    { "tags", FieldType::text_list, Presence::optional },
    { "inner", FieldType::record, Presence::optional, &pair_shape },
};
RecordShape const mixed_shape { "MixedRequest", mixed_fields };

// A shape with a single field, needed to see the singular "1 element" in the length error.
FieldRule const single_fields[] = { { "id", FieldType::text, Presence::optional } };
RecordShape const single_shape { "SingleRequest", single_fields };

CommandReply echo_record(CommandArgs const& args, CommandContext const&)
{
    // TRY leaves the handler with the reader's error, so a bad argument becomes the command's
    // rejection without further code here.
    auto record = TRY(args.record("request", mixed_shape));
    return record.json("");
}

CommandReply echo_pair(CommandArgs const& args, CommandContext const&)
{
    auto record = TRY(args.record("request", pair_shape));
    return record.json("");
}

CommandReply echo_single(CommandArgs const& args, CommandContext const&)
{
    auto record = TRY(args.record("request", single_shape));
    return record.json("");
}

CommandReply echo_optional_record(CommandArgs const& args, CommandContext const&)
{
    auto record = TRY(args.optional_record("request", pair_shape));
    // "none" makes an absent record visible in the answer, where it could otherwise be mistaken
    // for an empty one.
    return record ? record->json("") : nlohmann::json("none");
}

CommandReply echo_texts(CommandArgs const& args, CommandContext const&)
{
    auto url = TRY(args.required_text("url"));
    auto cookie = TRY(args.optional_text("cookie"));
    // A missing cookie is written out as null rather than left out, so the answer has the same two
    // keys each time.
    return nlohmann::json { { "url", url }, { "cookie", cookie ? nlohmann::json(*cookie) : nlohmann::json() } };
}

CommandReply fail_io(CommandArgs const&, CommandContext const&)
{
    return std::unexpected(DesktopToolError::io_error("disk I/O error"));
}

// A client's text as libcurl gives it: the URL with its signature, and a
// detail long past what a log line keeps.
CommandReply fail_network(CommandArgs const&, CommandContext const&)
{
    return std::unexpected(DesktopToolError::network_error(
        "error sending request for url (https://gw.test/v1/up?sig=s3cret) Bearer key-123 " + std::string(5000, 'x')));
}

CommandReply throw_error(CommandArgs const&, CommandContext const&)
{
    throw std::runtime_error("boom");
}

// Starts at zero, so slow_task blocks until a test releases it. One release lets one run through;
// a test that starts the task must release it once, or that task stays blocked.
std::binary_semaphore slow_may_finish { 0 };

CommandReply slow_task(CommandArgs const&, CommandContext const&)
{
    slow_may_finish.acquire();
    return "slow";
}

CommandReply fast_task(CommandArgs const&, CommandContext const&)
{
    return "fast";
}

CommandReply thread_id(CommandArgs const&, CommandContext const&)
{
    // The tests repeat this exact calculation to compare threads, so the hash and the modulus must
    // be the same in both places.
    return std::hash<std::thread::id> {}(std::this_thread::get_id()) % 1000000;
}

// A task's answer, or its rejection, so that a failed task shows in the
// comparison rather than being read as a value it does not hold.
std::string task_text(CommandAnswer const& answer)
{
    return answer ? answer->get<std::string>() : "rejected: " + answer.error();
}

// throw_error is entered twice because exceptions have to be caught on both routes, on the main
// thread and in a task.
CommandTable test_table()
{
    return {
        { "echo_record", RunOn::main_thread, echo_record },
        { "echo_pair", RunOn::main_thread, echo_pair },
        { "echo_single", RunOn::main_thread, echo_single },
        { "echo_optional_record", RunOn::main_thread, echo_optional_record },
        { "echo_texts", RunOn::task, echo_texts },
        { "fail_io", RunOn::main_thread, fail_io },
        { "fail_network", RunOn::task, fail_network },
        { "throw_main", RunOn::main_thread, throw_error },
        { "throw_task", RunOn::task, throw_error },
        { "slow_task", RunOn::task, slow_task },
        { "fast_task", RunOn::task, fast_task },
        { "main_thread_id", RunOn::main_thread, thread_id },
    };
}

class DispatcherTest : public ::testing::Test {
protected:
    // Waits for the answer, so tests can treat both kinds of command alike. The callback refers to
    // the local promise, which is why call must not return before get() has the answer. A command
    // that fails to answer would hang the test here.
    CommandAnswer call(std::string const& name, nlohmann::json payload)
    {
        std::promise<CommandAnswer> answered;
        dispatcher.invoke(CommandArgs(name, std::move(payload)), [&](CommandAnswer answer) { answered.set_value(std::move(answer)); });
        return answered.get_future().get();
    }

    testing::TestContext test;
    // Built from test, so it has to be declared after it. The poster runs each job at once on the
    // thread that posts it, as there is no event loop to hand it to.
    Dispatcher dispatcher { test_table(), test.context(), [](std::function<void()> job) { job(); } };
};

}

TEST_F(DispatcherTest, ArgumentReadersAcceptAndRejectExactly)
{
    // An empty rejection marks a case that must be accepted; only then is want compared.
    struct Case {
        std::string_view name;
        std::string command;
        nlohmann::json payload;
        nlohmann::json want;    // the answer, when accepted
        std::string rejection; // the exact text, when refused
    };
    // Gives the full wording around a detail, so the table below spells out only what differs. The
    // key is the name of the command's argument, which for records is "request" and not the field
    // at fault.
    auto const invalid = [](std::string_view key, std::string_view command, std::string_view detail) {
        return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
    };
    // Where several things are wrong, the table fixes which one is reported: {"title":false} also
    // lacks id, but the wrong type wins. A payload that is not an object reads as a missing key.
    // Null is a type error for a required record or text, and counts as absent for an optional
    // one.
    Case const cases[] = {
        { "object form, unknown keys ignored", "echo_pair", R"({"request":{"id":"a","title":"t","x":1},"y":2})"_json,
            R"({"id":"a","title":"t"})"_json, {} },
        { "array form", "echo_pair", R"({"request":["a","t"]})"_json, R"({"id":"a","title":"t"})"_json, {} },
        { "missing record key", "echo_pair", R"({})"_json, {},
            invalid("request", "echo_pair", "command echo_pair missing required key request") },
        { "payload not an object", "echo_pair", R"([1])"_json, {},
            invalid("request", "echo_pair", "command echo_pair missing required key request") },
        { "record of the wrong type", "echo_pair", R"({"request":"x"})"_json, {},
            invalid("request", "echo_pair", "invalid type: string \"x\", expected struct PairRequest") },
        { "null record", "echo_pair", R"({"request":null})"_json, {},
            invalid("request", "echo_pair", "invalid type: null, expected struct PairRequest") },
        { "missing field", "echo_pair", R"({"request":{"id":"a"}})"_json, {},
            invalid("request", "echo_pair", "missing field `title`") },
        { "field of the wrong type", "echo_pair", R"({"request":{"id":5,"title":"t"}})"_json, {},
            invalid("request", "echo_pair", "invalid type: integer `5`, expected a string") },
        { "type errors come before missing fields", "echo_pair", R"({"request":{"title":false}})"_json, {},
            invalid("request", "echo_pair", "invalid type: boolean `false`, expected a string") },
        { "short array", "echo_pair", R"({"request":["a"]})"_json, {},
            invalid("request", "echo_pair", "invalid length 1, expected struct PairRequest with 2 elements") },
        { "long array", "echo_pair", R"({"request":["a","b","c"]})"_json, {},
            invalid("request", "echo_pair", "invalid length 3, expected fewer elements in array") },
        { "one-element arity", "echo_single", R"({"request":[]})"_json, {},
            invalid("request", "echo_single", "invalid length 0, expected struct SingleRequest with 1 element") },
        { "optional fields absent or null", "echo_record", R"({"request":{"name":"n","limit":null}})"_json,
            R"({"name":"n"})"_json, {} },
        { "nested record in array form", "echo_record", R"({"request":["n",3,true,["a"],["i","t"]]})"_json,
            R"({"name":"n","limit":3,"flag":true,"tags":["a"],"inner":{"id":"i","title":"t"}})"_json, {} },
        { "defaulted field rejects null", "echo_record", R"({"request":{"name":"n","flag":null}})"_json, {},
            invalid("request", "echo_record", "invalid type: null, expected a boolean") },
        { "unsigned out of range", "echo_record", R"({"request":{"name":"n","limit":-1}})"_json, {},
            invalid("request", "echo_record", "invalid value: integer `-1`, expected u32") },
        { "float for an integer", "echo_record", R"({"request":{"name":"n","limit":1.5}})"_json, {},
            invalid("request", "echo_record", "invalid type: floating point `1.5`, expected u32") },
        { "list element of the wrong type", "echo_record", R"({"request":{"name":"n","tags":["a",1]}})"_json, {},
            invalid("request", "echo_record", "invalid type: integer `1`, expected a string") },
        { "optional record absent", "echo_optional_record", nullptr, "none", {} },
        { "optional record null", "echo_optional_record", R"({"request":null})"_json, "none", {} },
        { "optional record present", "echo_optional_record", R"({"request":["a","b"]})"_json,
            R"({"id":"a","title":"b"})"_json, {} },
        { "texts, undeclared key ignored", "echo_texts", R"({"url":"u","cookie":null,"other":1})"_json,
            R"({"url":"u","cookie":null})"_json, {} },
        { "required text null", "echo_texts", R"({"url":null})"_json, {},
            invalid("url", "echo_texts", "invalid type: null, expected a string") },
        { "optional text of the wrong type", "echo_texts", R"({"url":"u","cookie":5})"_json, {},
            invalid("cookie", "echo_texts", "invalid type: integer `5`, expected a string") },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = call(c.command, c.payload);
        if (c.rejection.empty()) {
            // The streamed text is evaluated only when the assertion fails, which is exactly when
            // there is an error to read. The same holds for *answer in the other branch.
            ASSERT_TRUE(answer.has_value()) << answer.error();
            EXPECT_EQ(*answer, c.want);
        } else {
            ASSERT_FALSE(answer.has_value()) << *answer;
            EXPECT_EQ(answer.error(), c.rejection);
        }
    }
}

TEST_F(DispatcherTest, BytesPayloadIsRejected)
{
    std::promise<CommandAnswer> answered;
    // A bytes payload has no keys at all, and its message differs from the one for a missing key
    // so that the two mistakes can be told apart.
    dispatcher.invoke(CommandArgs::bytes("echo_pair"), [&](CommandAnswer answer) { answered.set_value(std::move(answer)); });
    EXPECT_EQ(answered.get_future().get().error(), "invalid args `request` for command `echo_pair`: command echo_pair "
                                                    "expected a value for key request but the IPC call used a bytes payload");
}

TEST_F(DispatcherTest, UnknownNamesAreMatchedExactly)
{
    for (auto const* name : { "NOPE", "ECHO_PAIR", "echo_pair ", "" }) {
        SCOPED_TRACE(name);
        // dispatch reports an unknown name by returning false and leaves the callback alone.
        // invoke, used by call on the next line, turns the same case into a rejection.
        EXPECT_FALSE(dispatcher.dispatch(CommandArgs(name, {}), [](CommandAnswer) { FAIL() << "answered"; }));
        EXPECT_EQ(call(name, {}).error(), "Command " + std::string(name) + " not found");
    }
}

TEST_F(DispatcherTest, FailuresAndExceptionsBecomeRejections)
{
    // The text is the error's kind, a colon and its detail. An exception gets the kind tool_failed
    // and its own message after "internal error: ", whichever thread it was thrown on.
    EXPECT_EQ(call("fail_io", {}).error(), "io_error:disk I/O error");
    EXPECT_EQ(call("throw_main", {}).error(), "tool_failed:internal error: boom");
    EXPECT_EQ(call("throw_task", {}).error(), "tool_failed:internal error: boom");
}

// The page gets the error's text and shows its kind in words; the technical
// detail goes to the event log, redacted (the call's credential and the
// URL's query) and cut.
TEST_F(DispatcherTest, FailuresAreLoggedAsCommandFailed)
{
    // fail_network ignores its payload. The key is there so that the call carries a credential
    // equal to the one in the error text.
    nlohmann::json const with_key = { { "request", { { "accessKey", "key-123" } } } };
    // A successful command goes first: it must leave no line, so the log below holds four entries
    // and not five.
    ASSERT_TRUE(call("fast_task", {}));
    EXPECT_TRUE(call("fail_network", with_key).error().starts_with("network_error:error sending request"));
    ASSERT_FALSE(call("fail_io", {}));
    ASSERT_FALSE(call("throw_task", {}));
    // The payload lacks "request", so this fails while arguments are read. Such a failure is
    // logged with the kind invalid_args, although the text given to the page has no such prefix.
    ASSERT_FALSE(call("echo_pair", {}));

    std::vector<nlohmann::json> lines;
    // The log is read as soon as the calls have returned, so each failure has to be written before
    // its answer is delivered.
    std::istringstream log(testing::read_file(test.data_dir() / "tessellarium-desktop.log"));
    for (std::string line; std::getline(log, line);) {
        auto entry = nlohmann::json::parse(line);
        EXPECT_EQ(entry["event"], "command.failed");
        lines.push_back(entry["data"]);
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["command"], "fail_network");
    EXPECT_EQ(lines[0]["kind"], "network_error");
    auto const detail = lines[0]["detail"].get<std::string>();
    EXPECT_TRUE(detail.starts_with("error sending request for url (https://gw.test/v1/up?<redacted>) Bearer [redacted] xxx"))
        << detail.substr(0, 120);
    // The raw detail is over 5,000 characters long, so a length of exactly 2000 shows the cut.
    EXPECT_EQ(detail.size(), 2000u);
    // Comparing whole objects also catches an extra field, which looking up single keys would
    // miss.
    EXPECT_EQ(lines[1], (nlohmann::json { { "command", "fail_io" }, { "detail", "disk I/O error" }, { "kind", "io_error" } }));
    EXPECT_EQ(lines[2],
        (nlohmann::json { { "command", "throw_task" }, { "detail", "internal error: boom" }, { "kind", "tool_failed" } }));
    EXPECT_EQ(lines[3]["kind"], "invalid_args");
    EXPECT_TRUE(lines[3]["detail"].get<std::string>().starts_with("invalid args `request` for command `echo_pair`"));
}

TEST_F(DispatcherTest, MainThreadCommandsAnswerBeforeDispatchReturns)
{
    // A plain bool is enough because the callback has to run on this thread, before dispatch
    // returns.
    bool answered = false;
    EXPECT_TRUE(dispatcher.dispatch(CommandArgs("main_thread_id", {}), [&](CommandAnswer answer) {
        answered = true;
        // The handler's thread is compared with the callback's, so the two must be the same.
        EXPECT_EQ(*answer, std::hash<std::thread::id> {}(std::this_thread::get_id()) % 1000000);
    }));
    EXPECT_TRUE(answered);
}

// A task blocked on I/O must never hold up the next one.
TEST_F(DispatcherTest, TasksRunConcurrentlyAndAnswerOnTheMainThreadPoster)
{
    // Atomic because tasks may post from different threads. It is declared before the dispatcher,
    // whose poster refers to it, and so outlives it.
    std::atomic<int> posted { 0 };
    Dispatcher counting(test_table(), test.context(), [&](std::function<void()> job) {
        ++posted;
        job();
    });
    std::promise<std::string> slow_answer;
    std::promise<std::string> fast_answer;
    // The blocked task goes first on purpose. If tasks ran one after another, the fast one would
    // wait behind it and the test would hang at the first get() instead of failing.
    ASSERT_TRUE(counting.dispatch(CommandArgs("slow_task", {}), [&](CommandAnswer answer) { slow_answer.set_value(task_text(answer)); }));
    ASSERT_TRUE(counting.dispatch(CommandArgs("fast_task", {}), [&](CommandAnswer answer) { fast_answer.set_value(task_text(answer)); }));
    EXPECT_EQ(fast_answer.get_future().get(), "fast");
    // Released only after the fast answer has arrived, which proves that both tasks were under way
    // together.
    slow_may_finish.release();
    EXPECT_EQ(slow_answer.get_future().get(), "slow");
    // The counter goes up before the job delivers its answer, so it is final once both answers are
    // in.
    EXPECT_EQ(posted, 2);
}

TEST(Commands, ProgramTableHasUniqueNames)
{
    auto table = all_commands();
    std::set<std::string_view> names;
    for (auto const& command : table) {
        // insert reports false for a name already in the set, so a duplicate is named in the
        // failure.
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
        // This works in both directions: a "db_" command must run on the main thread, and a
        // command without that prefix must run as a task. A new command with the wrong setting
        // fails here.
        EXPECT_EQ(command.name.starts_with("db_"), command.run_on == RunOn::main_thread) << command.name;
    }
}

// A NUL in a path or URL was passed on, and the C layer cut the text after
// the checks had seen all of it.
TEST(Commands, PathAndUrlArgumentsRefuseNul)
{
    // Nothing may leave this machine should a command run: the gateway is a
    // closed loopback port and there are no trend sources.
    testing::TestContext test("RELAYDOCK_API_BASE=http://127.0.0.1:9/v1/tessellarium/\n");
    CommandContext context = test.context();
    context.trend_config_text = R"({"categories": [], "sources": []})";
    // The length has to be given: built from the bare literal, the string would end at the NUL and
    // hold just "a".
    std::string const nul("a\0b", 3);
    nlohmann::json const credentials = { { "accessKey", "k" }, { "deviceId", "d" }, { "prompt", "p" } };
    // Takes the request by value, so each case adds its one bad URL to a fresh copy of the
    // credentials.
    auto with = [&](nlohmann::json request, std::string const& key) {
        request[key] = "http://127.0.0.1:9/" + nul;
        return nlohmann::json { { "request", request } };
    };
    struct Case {
        std::string command;
        nlohmann::json payload;
        std::string key;
        std::string text;
    };
    // key is the argument named in the error, which is "request" even when the bad value sits in a
    // field inside it. For merge_videos the first path is fine and the second holds the NUL, so
    // the check has to go through the whole list.
    Case const cases[] = {
        { "open_file", { { "path", "/tmp/" + nul } }, "path", "/tmp/" + nul },
        { "upload_asset_to_r2", { { "request", { { "accessKey", "k" }, { "deviceId", "d" }, { "path", "/tmp/" + nul } } } },
            "request", "/tmp/" + nul },
        { "merge_videos", { { "request", { { "urls", { "/tmp/a.mp4", "/tmp/" + nul } } } } }, "request", "/tmp/" + nul },
        { "download_video", { { "url", "http://127.0.0.1:9/" + nul } }, "url", "http://127.0.0.1:9/" + nul },
        { "parse_video", { { "url", "http://127.0.0.1:9/" + nul } }, "url", "http://127.0.0.1:9/" + nul },
        { "get_trend_article", { { "request", { { "url", "http://127.0.0.1:9/" + nul } } } }, "request",
            "http://127.0.0.1:9/" + nul },
        { "generate_image_asset", with(credentials, "referenceImageUrl"), "request", "http://127.0.0.1:9/" + nul },
        { "generate_video_asset", with(credentials, "imageUrl"), "request", "http://127.0.0.1:9/" + nul },
        { "generate_video_asset", with(credentials, "audioUrl"), "request", "http://127.0.0.1:9/" + nul },
        { "get_trends", { { "rsshubBaseUrl", "http://127.0.0.1:9/" + nul } }, "rsshubBaseUrl", "http://127.0.0.1:9/" + nul },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command + " " + c.payload.dump());
        auto shown = c.text;
        // The message shows the NUL as a backslash and a zero, two characters in place of one.
        // Each text holds a single NUL, so one replacement is enough.
        shown.replace(shown.find('\0'), 1, "\\0");
        // The exact text matters: a command that got past the argument check and failed later, for
        // instance on the closed port, would give a different error and be caught here.
        EXPECT_EQ(testing::answer_text(context, c.command, c.payload), "invalid args `" + c.key + "` for command `" + c.command + "`: invalid value: string \""
                + shown + "\", expected a path or URL without NUL");
    }
}

}
