/*
 * Fetches the hot lists of several platforms with the user's own cookies and answers them as JSON
 * cards and failed sources. get_private_trends decodes the request, and private_trends picks the
 * platforms with a usable cookie and runs platform_result for each on the task pool. There a
 * platform's addresses are tried in turn, the list is located in the body and its entries are
 * mapped to items. A failure travels as text starting with the platform id, which failed_entry
 * reads back to name the source.
 */
#include "trends/private_trends.hpp"

#include <array>
#include <expected>
#include <vector>

#include "base/cookie_pairs.hpp"
#include "base/json_text.hpp"
#include "base/text.hpp"
#include "base/time_text.hpp"
#include "base/try.hpp"
#include "trends/bounded_tasks.hpp"
#include "trends/trend_card.hpp"
#include "trends/trend_http.hpp"

namespace tess {

namespace {

constexpr std::ptrdiff_t private_fetches_at_once = 4;
// A longer cookie is treated as absent, not cut, since a shortened one would be a different
// cookie.
constexpr std::size_t max_cookie_bytes = 20'000;

using ItemMapper = std::optional<TrendItem> (*)(nlohmann::json const&, std::size_t, PlatformOrigins const&);

// What sets one platform apart from the others; the fetching code is common to all. The string
// views point at literals, while addresses built from the origins are owned strings.
struct Platform {
    std::string_view id;
    std::string_view source_id;
    std::string_view source_name;
    std::vector<std::string> urls;
    std::string referer;
    std::vector<std::string_view> array_paths;
    ItemMapper map_item;
};

// The order here is the order of the answer. An id serves both as the key in the request's cookies
// and as the prefix of error texts, so it must not contain a colon.
std::vector<Platform> platforms(PlatformOrigins const& origins)
{
    // The address ends in "?" so that the second variant can put "detail_list=1&" in front of the
    // shared query.
    auto const douyin_list = origins.douyin_site + "/aweme/v1/web/hot/search/list/?";
    auto const douyin_query = std::string("device_platform=webapp&aid=6383&channel=channel_pc_web");
    return {
        { "weibo", "private_weibo_hot", "微博热搜（私有）", { origins.weibo_site + "/ajax/side/hotSearch" },
            origins.weibo_site + "/", { "data.realtime", "data.band_list", "data.list", "realtime" }, weibo_item },
        { "douyin", "private_douyin_hot", "抖音热榜（私有）",
            { douyin_list + douyin_query, douyin_list + "detail_list=1&" + douyin_query }, origins.douyin_site + "/hot",
            { "data.word_list", "word_list", "data.list", "data" }, douyin_item },
        { "xiaohongshu", "private_xiaohongshu_hot", "小红书热榜（私有）",
            { origins.xiaohongshu_api + "/api/sns/web/v1/search/hot_list" }, origins.xiaohongshu_site + "/",
            { "data.items", "data.hot_queries", "data.list", "data" }, xiaohongshu_item },
        { "bilibili", "private_bilibili_popular", "B站热门（私有）",
            { origins.bilibili_api + "/x/web-interface/popular?ps=10&pn=1" }, origins.bilibili_site + "/",
            { "data.list", "data.items", "list" }, bilibili_item },
    };
}

bool has_control_byte(std::string_view text)
{
    for (char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would count as control bytes.
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return true;
    }
    return false;
}

// Gives parsed JSON only for a 2xx status and a body that parses. Both other outcomes become
// network errors naming the final address, which can differ from `url` after a redirect; a failed
// send is passed on by TRY.
Result<nlohmann::json> fetch_json_with_cookie(
    platform::HttpClient const& client, std::string const& url, std::string_view cookie, std::string_view referer)
{
    auto response = TRY(get_text(client, url, private_headers(cookie, referer)));
    if (response.status < 200 || response.status >= 300)
        return std::unexpected(DesktopToolError::network_error(http_status_text(response.status, response.final_url)));
    auto body = parse_json_text(response.body);
    if (!body)
        return std::unexpected(DesktopToolError::network_error(
            "error decoding response body from url (" + response.final_url + "): " + body.error()));
    return std::move(*body);
}

// The first of the dotted paths whose value is an array.
nlohmann::json const* first_array(nlohmann::json const& value, std::vector<std::string_view> const& paths)
{
    for (auto path : paths) {
        nlohmann::json const* node = &value;
        // Each round takes one key off the path: "data.word_list" looks up "data", then
        // "word_list", and then the path is empty and the loop ends. `path` is a copy, so the
        // platform's list is not changed.
        while (node && !path.empty()) {
            auto dot = path.find('.');
            auto key = path.substr(0, dot);
            path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
            if (!node->is_object())
                node = nullptr;
            else if (auto found = node->find(key); found != node->end())
                node = &*found;
            else
                node = nullptr;
        }
        // A path that leads to something other than an array is passed over, which lets "data"
        // stand last as a fallback behind "data.list". An empty array does count as found, and
        // later paths are then not tried.
        if (node && node->is_array())
            return node;
    }
    return nullptr;
}

std::vector<TrendItem> map_items(Platform const& platform, nlohmann::json const& body, PlatformOrigins const& origins)
{
    std::vector<TrendItem> items;
    if (auto const* list = first_array(body, platform.array_paths)) {
        for (std::size_t index = 0; index < list->size(); ++index) {
            // The mapper gets the position in the platform's list, not in `items`: if entry 1 is
            // dropped, the next one is still mapped with index 2.
            if (auto item = platform.map_item((*list)[index], index, origins))
                items.push_back(std::move(*item));
        }
    }
    return items;
}

// Douyin has two list addresses: the first non-empty list wins; when none
// gives items, the last failure is the answer.
Result<std::vector<TrendItem>> fetch_platform_items(platform::HttpClient const& client, Platform const& platform,
    std::string_view cookie, PlatformOrigins const& origins)
{
    // Kept even if a later address answers properly but without items: a 500 from the first and an
    // empty list from the second report the 500.
    std::optional<DesktopToolError> last_failure;
    for (auto const& url : platform.urls) {
        auto body = fetch_json_with_cookie(client, url, cookie, platform.referer);
        if (!body) {
            last_failure = body.error();
            continue;
        }
        auto items = map_items(platform, *body, origins);
        if (!items.empty())
            return items;
    }
    if (last_failure)
        return std::unexpected(*last_failure);
    // Reached only when every address answered and none held an item; platform_result reports that
    // as "empty".
    return std::vector<TrendItem> {};
}

using PlatformResult = std::expected<TrendCard, std::string>;

// Runs inside a pool task and turns each outcome into a value. Both error texts start with the id
// and a colon, the form failed_entry relies on.
PlatformResult platform_result(platform::HttpClient const& client, Platform const& platform, std::string_view cookie,
    PlatformOrigins const& origins, platform::Clock const& clock)
{
    auto items = fetch_platform_items(client, platform, cookie, origins);
    if (!items)
        return std::unexpected(std::string(platform.id) + ": " + items.error().text());
    if (items->empty())
        return std::unexpected(std::string(platform.id) + ": empty");
    // The clock is read after the fetch, so the time tells when the list arrived.
    return TrendCard { std::string(platform.source_id), std::string(platform.source_name), "social",
        rfc3339_utc(clock.now()), false, std::nullopt, std::move(*items) };
}

// Answers an empty string for every cookie that cannot be used: no object, no such key, a value
// that is not text, blank or too long. The length is measured after trimming, so exactly 20,000
// bytes still pass.
std::string usable_cookie(nlohmann::json const& cookies, std::string_view platform_id)
{
    if (!cookies.is_object())
        return {};
    auto found = cookies.find(platform_id);
    if (found == cookies.end() || !found->is_string())
        return {};
    auto trimmed = trim_white_space(found->get_ref<std::string const&>());
    if (trimmed.empty() || trimmed.size() > max_cookie_bytes)
        return {};
    return std::string(trimmed);
}

nlohmann::json failed_entry(std::string const& error, std::vector<Platform> const& all)
{
    // Only the first colon matters: "weibo: HTTP status ..." gives "weibo" whatever follows. A
    // text without a colon is taken whole, and without a matching platform the entry holds just
    // the error.
    auto prefix = std::string_view(error).substr(0, error.find(':'));
    for (auto const& platform : all) {
        if (platform.id == prefix)
            return { { "category", "social" }, { "error", error }, { "sourceId", platform.source_id },
                { "sourceName", platform.source_name } };
    }
    return { { "error", error } };
}

constexpr std::array request_fields {
    FieldRule { "category", FieldType::text, Presence::optional },
    FieldRule { "cookies", FieldType::object },
};
constexpr RecordShape request_shape { "PrivateTrendsRequest", request_fields };

}

platform::HttpHeaders private_headers(std::string_view cookie, std::string_view referer)
{
    platform::HttpHeaders headers {
        { "Accept", "application/json, text/plain, */*" },
        { "Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8" },
        { "Cache-Control", "no-cache" },
        { "Pragma", "no-cache" },
        { "Referer", std::string(referer) },
        { "User-Agent", std::string(browser_user_agent) },
    };
    std::string joined;
    // The header is rebuilt from the parsed pairs, as in "a=1; b=2", rather than sent as the user
    // pasted it.
    for (auto const& pair : cookie_pairs(cookie)) {
        if (!joined.empty())
            joined += "; ";
        joined += pair.name + "=" + pair.value;
    }
    // Checked on the joined text so that names and values are both covered; a line break in a
    // header value could start another header.
    if (!has_control_byte(joined))
        headers.emplace_back("Cookie", std::move(joined));
    return headers;
}

nlohmann::json private_trends(PrivateTrendsRequest const& request, PlatformOrigins const& origins,
    platform::HttpClientOptions const& options, TaskPool& pool, platform::Clock const& clock)
{
    // Must outlive the tasks: `selected` holds pointers into this vector, and failed_entry
    // searches it afterwards.
    auto const all = platforms(origins);
    struct Selected {
        Platform const* platform;
        std::string cookie;
    };
    std::vector<Selected> selected;
    // Every platform here is "social", so any other category selects nothing and the answer has
    // two empty arrays.
    if (!request.category || *request.category == "social") {
        for (auto const& platform : all) {
            auto cookie = usable_cookie(request.cookies, platform.id);
            if (!cookie.empty())
                selected.push_back({ &platform, std::move(cookie) });
        }
    }

    platform::HttpClient client(options);
    // The tasks share one client and borrow the locals by reference, so run_bounded has to finish
    // them all before it returns.
    auto results = run_bounded<PlatformResult>(pool, selected.size(), private_fetches_at_once, [&](std::size_t index) {
        return platform_result(client, *selected[index].platform, selected[index].cookie, origins, clock);
    });

    auto cards = nlohmann::json::array();
    auto failed = nlohmann::json::array();
    for (auto const& result : results) {
        // Two layers of failure: here the task gave no PlatformResult at all, so there is no
        // platform id to look up and only the error is listed. The last branch handles a task that
        // ran and reported a failed platform.
        if (!result)
            failed.push_back({ { "error", result.error() } });
        else if (*result)
            cards.push_back(trend_card_json(**result));
        else
            failed.push_back(failed_entry(result->error(), all));
    }
    return { { "cards", std::move(cards) }, { "failedSources", std::move(failed) } };
}

CommandReply get_private_trends(CommandArgs const& args, CommandContext const& context)
{
    auto request = TRY(args.record("request", request_shape));
    // The cookies stay raw JSON, so one value of the wrong type drops that platform instead of
    // failing the command.
    PrivateTrendsRequest decoded { request.optional_text("category"), request.json("cookies") };
    return private_trends(decoded, public_platform_origins(), trend_client_options(context.trend_request_time_limit), context.tasks, context.clock);
}

}
