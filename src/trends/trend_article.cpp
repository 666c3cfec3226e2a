/*
 * Downloads the page behind a trend item and answers its readable text as JSON. trend_article
 * checks the address, fetches the page and cuts the text that article_text finds; that function
 * prefers the main elements and falls back to the meta description. Problems after the request is
 * decoded are told through the answer's "error" field, not as a failed command.
 */
#include "trends/trend_article.hpp"

#include <array>
#include <limits>

#include "base/pattern.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "base/url.hpp"
#include "trends/markup_text.hpp"
#include "trends/trend_http.hpp"

namespace tess {

namespace {

constexpr std::size_t max_content_code_points = 12'000;

// "ok" is derived from the content alone, so every failure must pass empty content.
nlohmann::json answer(std::string_view url, std::string_view content, std::string_view error)
{
    return { { "content", content }, { "error", error }, { "ok", !content.empty() }, { "url", url } };
}

// The page's own description: the content of its "description" meta
// element, else of its "og:description" one, whatever the attribute order.
std::string page_description(std::string_view page)
{
    static Pattern const metas(R"((?is)<meta\b[^>]*>)");
    static Pattern const description(R"((?is)\s(?:name|property)\s*=\s*["']\s*description\s*["'])");
    static Pattern const og_description(R"((?is)\s(?:name|property)\s*=\s*["']\s*og:description\s*["'])");
    auto const tags = metas.find_all(page, std::numeric_limits<std::size_t>::max());
    // The outer loop is over the names, so a plain description anywhere on the page beats an
    // "og:description" that stands before it. The quote in the first pattern keeps it from
    // matching the second name.
    for (auto const* naming : { &description, &og_description }) {
        for (auto const& meta : tags) {
            auto tag = page.substr(meta.start, meta.end - meta.start);
            if (!naming->find(tag))
                continue;
            // Searching only this tag ties the content to the element whose name matched.
            if (auto content = first_attr(tag, "meta", "content")) {
                // first_attr has already unescaped the value, so markup that was escaped inside
                // the attribute is now real tags and is removed here.
                auto text = strip_html(*content);
                if (!text.empty())
                    return text;
            }
        }
    }
    return {};
}

// The address as a browser's URL parser writes it: libcurl keeps the host's
// letter case and a default port as they were given.
std::string normalised_url(std::string_view url)
{
    auto parsed = parse_url(url);
    // An address that does not parse is answered unchanged.
    return parsed ? url_text(*parsed) : std::string(url);
}

constexpr std::array request_fields { FieldRule { "url", FieldType::path_or_url } };
constexpr RecordShape request_shape { "TrendArticleRequest", request_fields };

}

std::string article_text(std::string_view page)
{
    // Order is preference: "main" is tried only when the first "article" is missing or has no
    // text.
    static constexpr std::array<std::string_view, 2> content_tags { "article", "main" };
    if (auto text = first_text_between(page, content_tags))
        return *text;
    return page_description(page);
}

nlohmann::json trend_article(std::string_view url, platform::HttpClientOptions const& options)
{
    auto trimmed = std::string(trim_white_space(url));
    // Stops before a client is made, so nothing is sent for a rejected address.
    if (!ensure_http_url(trimmed))
        return answer(trimmed, "", "invalid_url");
    platform::HttpClient client(options);
    // The status is not looked at: an error page's text is still the page.
    std::string body_failure_url;
    auto response = get_text(client, trimmed, { { "User-Agent", std::string(browser_user_agent) } }, &body_failure_url);
    // If the send left an address in body_failure_url, the answer names that one; otherwise it
    // names the address asked for.
    if (!response)
        return answer(body_failure_url.empty() ? trimmed : normalised_url(body_failure_url), "", "fetch_failed");
    auto text = article_text(response->body);
    // Counting code points rather than bytes avoids cutting a character in half: 12,000 Chinese
    // characters of 3 bytes each keep all 36,000 bytes.
    auto content = take_code_points(text, max_content_code_points);
    return answer(normalised_url(response->final_url), content, content.empty() ? "empty_content" : "");
}

CommandReply get_trend_article(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", request_shape));
    return trend_article(request.text("url"), trend_client_options(context.trend_request_time_limit));
}

}
