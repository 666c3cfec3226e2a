#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/http_client.hpp"
#include "shell/command_table.hpp"

namespace tess {

// Fetches the page behind a trend item and answers its main text, cut to
// 12,000 characters. Never fails: "ok" and "error" say what happened.
nlohmann::json trend_article(std::string_view url, platform::HttpClientOptions const&);

// The text a page offers as its article: its first "article" or "main"
// element with text, else its description.
std::string article_text(std::string_view page);

CommandReply get_trend_article(CommandArgs const&, CommandContext const&);

}
