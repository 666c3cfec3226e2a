/*
 * Pins the fixed poster texts and checks, with tables of named cases, how a chat answer becomes
 * text, how a JSON plan is pulled out of prose, and how an image address is read from an image
 * answer. The texts are checked by size and ending first and by hash last, so an edit that keeps
 * the length still shows. The table loops set a trace with the case name, so a failure says which
 * row broke.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include "generation/poster_reply.hpp"
#include "generation/poster_texts.hpp"

namespace tess {

namespace {

std::string sha256_hex(std::string_view text)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<unsigned char const*>(text.data()), text.size());
    std::string hex;
    for (unsigned char byte : digest) {
        // Two digits and the terminating null. The zero padding keeps small bytes two wide, so
        // byte 10 gives "0a" and a digest is always 64 characters.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

}

TEST(PosterTexts, FixedTextsAreIntact)
{
    // Sizes count UTF-8 bytes, not characters, so one added Chinese character moves this by three.
    EXPECT_EQ(poster_system_prompt.size(), 2181u);
    EXPECT_EQ(std::count(poster_system_prompt.begin(), poster_system_prompt.end(), '\n'), 32);
    EXPECT_TRUE(poster_system_prompt.ends_with("将 image_prompt 设为空字符串 \"\"。\n"));
    EXPECT_EQ(poster_reference_instruction.size(), 513u);
    EXPECT_EQ(poster_size_hint("custom").size(), 166u);
    EXPECT_EQ(poster_size_hint("auto"), "\n\n[系统提示：用户已选择海报尺寸为 auto，请严格使用该宽高比，不要自行更换。]");
    // An empty size is put into the sentence as it is and leaves a gap before the comma.
    EXPECT_EQ(poster_size_hint(""), "\n\n[系统提示：用户已选择海报尺寸为 ，请严格使用该宽高比，不要自行更换。]");
    // Returns 1 when the library was already initialised, so any value from 0 up is success.
    ASSERT_GE(sodium_init(), 0);
    EXPECT_EQ(sha256_hex(poster_system_prompt), "52ab895d88967872cfbe956ffdb022bdff92f95b667eaadfb76902e9c1a99e3d");
    EXPECT_EQ(sha256_hex(poster_reference_instruction), "c9ab03a7906de06d41822e539fc9e0fc4556deed00b618d671ff9e409afc81b3");
}

TEST(PosterReply, JsonText)
{
    struct Case {
        std::string name, answer, want;
    };
    // Message content is preferred to the choice text. Content that is an array is not text, so
    // the search goes on to the outer key. When nothing matches, the whole value is dumped, with
    // its keys sorted.
    Case const cases[] = {
        { "a text", R"("plain")", "plain" },
        { "message content", R"({"choices":[{"message":{"content":"hi"},"text":"no"}]})", "hi" },
        { "choice text", R"({"choices":[{"text":"t"}]})", "t" },
        { "content parts fall through", R"({"choices":[{"message":{"content":[1]}}],"content":"c"})", "c" },
        { "compact whole value", R"({"z":1, "choices":[]})", R"({"choices":[],"z":1})" },
        { "null", "null", "null" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json_text(nlohmann::json::parse(c.answer)), c.want);
    }
}

TEST(PosterReply, ExtractJsonObject)
{
    struct Case {
        std::string name, text;
        std::optional<std::string> want; // compact JSON
    };
    // The row with two objects gives nothing because the span from the first brace to the last
    // holds prose and does not parse.
    Case const cases[] = {
        { "fenced", "```json\n{\"a\": 1}\n```", R"({"a":1})" },
        { "fence repeated", "```json```json ```\n{\"a\":1}``````", R"({"a":1})" },
        { "prose around", "好的，方案如下：{\"message\": \"嗨\"} 祝顺利！", R"({"message":"嗨"})" },
        { "array", " [1, 2] ", "[1,2]" },
        { "upper-case fence keeps its word", "```JSON {\"a\":1}```", R"({"a":1})" },
        { "plain word", "hello", std::nullopt },
        { "closing before opening", "} and {", std::nullopt },
        { "two objects with prose", "{\"a\":1} and {\"b\":2}", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = extract_json_object(c.text);
        // Stops here on a mismatch, so the expected value is read below only when it exists.
        ASSERT_EQ(plan.has_value(), c.want.has_value());
        if (plan) {
            EXPECT_EQ(plan->dump(), *c.want);
        }
    }
}

TEST(PosterReply, ImageUrl)
{
    struct Case {
        std::string name, answer;
        std::optional<std::string> want;
    };
    // An empty address is still a result and differs from having no data. A null b64_json also
    // passes over the base64 beside it, so image_url supplies the answer.
    Case const cases[] = {
        { "url wins", R"({"data":[{"url":"https://x/p.png","b64_json":"QQ=="}]})", "https://x/p.png" },
        { "empty url", R"({"data":[{"url":""}]})", "" },
        { "bare base64", R"({"data":[{"b64_json":"QQ=="}]})", "data:image/png;base64,QQ==" },
        { "data URL kept", R"({"data":[{"base64":"data:image/webp;base64,QQ=="}]})", "data:image/webp;base64,QQ==" },
        { "null b64_json goes on", R"({"data":[{"b64_json":null,"base64":"QQ==","image_url":{"url":"u"}}]})", "u" },
        { "image_url text", R"({"data":[{"image_url":"t"}]})", "t" },
        { "empty data", R"({"data":[]})", std::nullopt },
        { "no data", R"({})", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image_url_from_response(nlohmann::json::parse(c.answer)), c.want);
    }
}

}
