/*
 * Maps single elements of four platforms' hot lists onto TrendItem, and names the web origins
 * those lists and links use. Each mapper tries several keys for the title and gives none without
 * one; it then fills the id, rank, link and summary from whatever else is present. The lookup
 * helpers check types before reading, so a field of an unexpected type is treated as absent or
 * given a fallback. Titles pass through form_urlencode before they go into a search link.
 */
#include "trends/hot_list_items.hpp"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "base/percent_encoding.hpp"
#include "trends/date_text.hpp"

namespace tess {

namespace {

// Skips missing keys and values that are not strings. An empty string is still an answer, which is
// why the mappers test the title for emptiness as well.
std::optional<std::string> first_string(nlohmann::json const& element, std::initializer_list<std::string_view> keys)
{
    if (!element.is_object())
        return std::nullopt;
    for (auto key : keys) {
        auto found = element.find(key);
        if (found != element.end() && found->is_string())
            return found->get<std::string>();
    }
    return std::nullopt;
}

// The heat of the first listed key present, as a reader sees it: a number
// as its digits, a text as itself. A present null is no heat.
std::optional<std::string> heat_text(nlohmann::json const& element, std::initializer_list<std::string_view> keys)
{
    if (!element.is_object())
        return std::nullopt;
    for (auto key : keys) {
        auto found = element.find(key);
        if (found == element.end())
            continue;
        if (found->is_null())
            return std::nullopt;
        // A string is taken directly because dump() would add JSON quotes; a number such as 12345
        // dumps as its plain digits.
        return found->is_string() ? found->get<std::string>() : found->dump();
    }
    return std::nullopt;
}

// No heat gives an empty summary instead of a label without a value.
std::string heat_summary(std::optional<std::string> const& heat)
{
    return heat ? "热度 " + *heat : std::string();
}

// A whole JSON number that is not negative.
std::optional<std::uint64_t> unsigned_member(nlohmann::json const& element, std::string_view key)
{
    if (!element.is_object())
        return std::nullopt;
    auto found = element.find(key);
    if (found == element.end() || !found->is_number_integer())
        return std::nullopt;
    // Unsigned values are read as such first, so those above the signed 64-bit maximum survive. A
    // signed -1 gives none, and so does 12.0, which JSON holds as a floating-point number.
    if (found->is_number_unsigned())
        return found->get<std::uint64_t>();
    auto value = found->get<std::int64_t>();
    return value < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(value));
}

std::int64_t position_rank(std::size_t index)
{
    return static_cast<std::int64_t>(index) + 1;
}

}

PlatformOrigins public_platform_origins()
{
    // The values are matched to the members of PlatformOrigins by position alone, so both orders
    // must change together.
    return {
        "https://weibo.com",
        "https://s.weibo.com",
        "https://www.douyin.com",
        "https://edith.xiaohongshu.com",
        "https://www.xiaohongshu.com",
        "https://api.bilibili.com",
        "https://www.bilibili.com",
    };
}

namespace {

bool is_form_byte(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '*'
        || byte == '-' || byte == '.' || byte == '_' || byte == ' ';
}

}

// The order of the two steps matters: "a b+c" is first encoded to "a b%2Bc", and only then does
// the space become a plus, giving "a+b%2Bc". Replacing spaces first would make them look like
// literal plus signs and escape them.
std::string form_urlencode(std::string_view text)
{
    // A space is kept by the encoder and written "+"; a "+" of the text was escaped.
    auto out = percent_encode(text, is_form_byte);
    std::replace(out.begin(), out.end(), ' ', '+');
    return out;
}

std::optional<TrendItem> weibo_item(nlohmann::json const& element, std::size_t index, PlatformOrigins const& origins)
{
    auto title = first_string(element, { "note", "word", "title" });
    if (!title || title->empty())
        return std::nullopt;
    auto label = first_string(element, { "label_name", "icon_desc", "category" });
    auto heat = heat_text(element, { "num", "raw_hot", "hot_num" });
    std::string summary;
    if (label)
        summary = *label;
    // The separator appears only after a label: a label "A" with heat 120 gives "A · 热度 120", and
    // heat alone gives "热度 120".
    if (heat)
        summary += (label ? " · " : "") + heat_summary(heat);
    TrendItem item;
    item.id = first_string(element, { "mid", "word_scheme" }).value_or(*title);
    item.rank = position_rank(index);
    // "%23" is an escaped "#", so the search is for the title between two hash signs. Written raw,
    // "#" would start the URL's fragment and cut the query short.
    item.url = origins.weibo_search + "/weibo?q=%23" + form_urlencode(*title) + "%23";
    item.summary = std::move(summary);
    // The title is moved last because the id and the link above still read it.
    item.title = std::move(*title);
    return item;
}

std::optional<TrendItem> douyin_item(nlohmann::json const& element, std::size_t index, PlatformOrigins const& origins)
{
    auto title = first_string(element, { "word", "sentence", "event_word" });
    if (!title || title->empty())
        return std::nullopt;
    TrendItem item;
    item.id = first_string(element, { "sentence_id", "word_id" }).value_or(*title);
    auto position = unsigned_member(element, "position");
    // The element's own position wins over its place in the list. One too large for a signed
    // 64-bit rank falls back to the place, so index 4 gives rank 5.
    item.rank = position && *position <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
        ? static_cast<std::int64_t>(*position)
        : position_rank(index);
    item.url = origins.douyin_site + "/search/" + form_urlencode(*title) + "?type=general";
    item.summary = heat_summary(heat_text(element, { "hot_value", "video_count", "view_count" }));
    item.title = std::move(*title);
    return item;
}

std::optional<TrendItem> xiaohongshu_item(nlohmann::json const& element, std::size_t index, PlatformOrigins const& origins)
{
    // An element may be a bare string, which is then the title itself. The later lookups find
    // nothing in a string, so the id becomes the title and the summary stays empty.
    auto title = element.is_string() ? std::optional<std::string>(element.get<std::string>())
                                     : first_string(element, { "query", "word", "title", "name", "keyword" });
    if (!title || title->empty())
        return std::nullopt;
    TrendItem item;
    item.id = first_string(element, { "id", "query_id" }).value_or(*title);
    item.rank = position_rank(index);
    item.url = origins.xiaohongshu_site + "/search_result?keyword=" + form_urlencode(*title)
        + "&source=web_search_result_notes";
    item.summary = heat_summary(heat_text(element, { "score", "heat", "hot" }));
    item.title = std::move(*title);
    return item;
}

std::optional<TrendItem> bilibili_item(nlohmann::json const& element, std::size_t index, PlatformOrigins const& origins)
{
    auto title = first_string(element, { "title" });
    if (!title || title->empty())
        return std::nullopt;
    auto bvid = first_string(element, { "bvid" }).value_or("");

    std::string summary;
    // A title was found, so the element is an object here and may be indexed once contains() has
    // confirmed the key. The owner and stat values may be of any type, which the helpers check
    // themselves.
    if (element.contains("owner")) {
        auto owner = first_string(element["owner"], { "name" });
        if (owner && !owner->empty())
            summary = *owner;
    }
    if (element.contains("stat")) {
        // The separator is added only after an owner name: "Ann" with 1200 views gives "Ann · 1200
        // 播放", and views alone give "1200 播放".
        if (auto views = unsigned_member(element["stat"], "view"))
            summary += (summary.empty() ? "" : " · ") + std::to_string(*views) + " 播放";
    }

    TrendItem item;
    item.id = bvid.empty() ? *title : bvid;
    item.rank = position_rank(index);
    // The video page can be built only from a bvid. Without one the element's own link is used,
    // and the address is empty if that is absent too.
    item.url = !bvid.empty() ? origins.bilibili_site + "/video/" + bvid
                             : first_string(element, { "short_link_v2", "uri" }).value_or("");
    item.summary = std::move(summary);
    auto pubdate = element.find("pubdate");
    // Whole numbers only, and an unsigned value above the signed maximum is left out because the
    // conversion to int64 would change it. For example, 1700000000 becomes
    // 2023-11-14T22:13:20+00:00, and a count outside the supported years leaves the date unset.
    if (pubdate != element.end() && pubdate->is_number_integer()
        && !(pubdate->is_number_unsigned()
            && pubdate->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
        item.published_at = rfc3339_from_unix_seconds(pubdate->get<std::int64_t>());
    item.thumbnail = first_string(element, { "pic" });
    item.title = std::move(*title);
    return item;
}

}
