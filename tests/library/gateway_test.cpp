/*
 * Checks the helpers behind a gateway request: working out its base addresses, choosing a model,
 * masking the credential and encoding path segments. The address helpers work in sequence, as
 * settings give a base and an application id, which project_base_url then joins.
 */
#include <gtest/gtest.h>

#include "base/credential_masking.hpp"
#include "base/percent_encoding.hpp"
#include "generation/model_choice.hpp"
#include "library/gateway_address.hpp"
#include "shell/command_context.hpp"

namespace tess {

namespace {

std::string const origin(default_gateway_origin);

}

TEST(Gateway, ProjectBaseAndOrigin)
{
    struct Case {
        std::string name, api_base, project_base, root;
    };
    // Trailing slashes go first, so the built-in origin with "///" is still bare and gets
    // "/v1/app". A base that already has a path keeps it and ignores the id. The root is what
    // precedes "/v1/"; without that part the base stays whole.
    Case const cases[] = {
        { "built-in origin", origin, origin + "/v1/app", origin },
        { "built-in origin with slashes", origin + "///", origin + "/v1/app", origin },
        { "full base with a slash", origin + "/v1/tessellarium/", origin + "/v1/tessellarium", origin },
        { "other origin gets no path", "http://127.0.0.1:9/", "http://127.0.0.1:9", "http://127.0.0.1:9" },
        { "base without /v1/", "https://gw.example/api/", "https://gw.example/api", "https://gw.example/api" },
        { "empty", "", "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(project_base_url(c.api_base, "app"), c.project_base);
        EXPECT_EQ(root_relaydock_url(c.api_base), c.root);
    }
}

TEST(Gateway, DefaultsComeFromTheSettings)
{
    EnvMap env;
    EXPECT_EQ(project_base_url(gateway_api_base(env), gateway_app_id(env)), origin + "/v1/tessellarium");
    // The default base already names its application; only a bare origin takes the id.
    env["RELAYDOCK_API_BASE"] = "   ";
    env["RELAYDOCK_APP_ID"] = "other";
    // A blank base counts as unset, so the default returns and "other" has no effect.
    EXPECT_EQ(project_base_url(gateway_api_base(env), gateway_app_id(env)), origin + "/v1/tessellarium");
    env["RELAYDOCK_API_BASE"] = origin + "/";
    EXPECT_EQ(project_base_url(gateway_api_base(env), gateway_app_id(env)), origin + "/v1/other");
}

TEST(Gateway, ModelOverride)
{
    struct Case {
        std::string name;
        nlohmann::json overrides;
        std::string want;
    };
    // A missing map, a missing key and a blank value all lead to the fallback.
    Case const cases[] = {
        { "no overrides", nullptr, "fallback" },
        { "empty map", nlohmann::json::object(), "fallback" },
        { "blank value", { { "image", "   " } }, "fallback" },
        { "padded value trimmed", { { "image", " doubao-seedream-5-0-260128\t" } }, "doubao-seedream-5-0-260128" },
        { "other kind only", { { "vision", "v" } }, "fallback" },
        { "key is case-sensitive", { { "Image", "x" } }, "fallback" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model_override(c.overrides, "image", "fallback"), c.want);
    }
}

TEST(Gateway, CredentialMaskedAndSegmentsEncoded)
{
    EXPECT_EQ(without_credential("key sk-1 and sk-1 again", "sk-1"), "key [redacted] and [redacted] again");
    // An empty credential must leave the text alone, since an empty search string matches at every
    // position.
    EXPECT_EQ(without_credential("nothing", ""), "nothing");

    EXPECT_EQ(percent_encode_component("task-1_a.b~"), "task-1_a.b~");
    EXPECT_EQ(percent_encode_component("../x?y#z /"), "..%2Fx%3Fy%23z%20%2F");
    // A segment of just two dots would climb one level in the path, so its dots are encoded. In
    // "../x" they may stay, because the encoded slash keeps them part of a longer segment.
    EXPECT_EQ(percent_encode_component(".."), "%2E%2E");
    EXPECT_EQ(percent_encode_component("视"), "%E8%A7%86");
}

}
