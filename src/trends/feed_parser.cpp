/*
 * Turns the body of a feed into a list of TrendItem values, from either XML text or parsed JSON.
 * The XML path cuts the body into entries with one pattern and searches each entry's text for
 * known tags, without building a document tree. The JSON path first finds where the list of
 * entries sits, then reads the known keys of each entry. Both number the entries from 1, and that
 * position serves as the rank and as the last resort for an id; dates from both go through
 * parse_datetime.
 */
#include "trends/feed_parser.hpp"

#include <array>
#include <span>

#include "base/pattern.hpp"
#include "trends/date_text.hpp"
#include "trends/markup_text.hpp"

namespace tess {

namespace {

template<std::size_t N>
std::optional<std::string> first_text(std::string_view text, std::array<std::string_view, N> const& tags)
{
    return first_text_between(text, std::span<std::string_view const>(tags));
}

TrendItem xml_item(std::string_view text, std::size_t position)
{
    static constexpr std::array<std::string_view, 1> title_tags { "title" };
    static constexpr std::array<std::string_view, 1> link_tags { "link" };
    static constexpr std::array<std::string_view, 3> summary_tags { "description", "summary", "content:encoded" };
    static constexpr std::array<std::string_view, 3> date_tags { "pubDate", "published", "updated" };

    TrendItem item;
    item.rank = static_cast<std::int64_t>(position);
    item.title = strip_html(first_text(text, title_tags).value_or(std::string(untitled_item_title)));
    auto link = first_text(text, link_tags);
    // RSS writes the address as the text of the link element, while Atom puts it in the href
    // attribute, so the attribute is tried when no text is found.
    if (!link)
        link = first_attr(text, "link", "href");
    item.url = link.value_or("");
    item.summary = strip_html(first_text(text, summary_tags).value_or(""));
    auto date = first_text(text, date_tags);
    // The view points into the local date string, which must stay alive for the call; the answer
    // is a string of its own.
    item.published_at = parse_datetime(date ? std::optional<std::string_view>(*date) : std::nullopt);
    item.thumbnail = first_attr(text, "media:thumbnail", "url");
    if (!item.thumbnail)
        item.thumbnail = first_attr(text, "enclosure", "url");
    // An entry without an address still needs an id, so the third one becomes "item-3". It depends
    // on the position and can change when the feed does.
    item.id = item.url.empty() ? "item-" + std::to_string(position) : item.url;
    return item;
}

nlohmann::json const* array_member(nlohmann::json const& value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    auto found = value.find(key);
    return found != value.end() && found->is_array() ? &*found : nullptr;
}

// A key whose value is not an array is passed over, so an object under "items" does not hide an
// array under "entries".
nlohmann::json const* member_list(nlohmann::json const& value)
{
    for (auto key : { "items", "item", "entries" }) {
        if (auto const* list = array_member(value, key))
            return list;
    }
    return nullptr;
}

// The feed's entries, seen in place: a copy of an entry would be recursive.
std::span<nlohmann::json const> item_list(nlohmann::json const& feed)
{
    auto elements = [](nlohmann::json const& list) { return std::span(list.get_ref<nlohmann::json::array_t const&>()); };
    // Places are tried in a fixed order: the top level, then inside "feed", then the channel. The
    // span points into the feed, which must outlive it.
    if (auto const* list = member_list(feed))
        return elements(*list);
    // The contains() check has to come first: indexing a const JSON object with a missing key is
    // undefined behaviour in nlohmann::json, not a null.
    if (feed.is_object() && feed.contains("feed")) {
        if (auto const* list = member_list(feed["feed"]))
            return elements(*list);
    }
    nlohmann::json const* channel = nullptr;
    if (feed.is_object() && feed.contains("rss") && feed["rss"].is_object() && feed["rss"].contains("channel"))
        channel = &feed["rss"]["channel"];
    else if (feed.is_object() && feed.contains("channel"))
        channel = &feed["channel"];
    if (channel && channel->is_object() && channel->contains("item")) {
        auto const& item = (*channel)["item"];
        if (item.is_array())
            return elements(item);
        // XML rendered as JSON often turns a lone child into an object instead of a list of one,
        // so a single item is viewed as a span of length 1.
        if (item.is_object())
            return std::span(&item, 1);
    }
    return {};
}

// Values that are not strings are skipped, but an empty string counts as found and ends the
// search.
std::optional<std::string> first_string(nlohmann::json const& entry, std::initializer_list<std::string_view> keys)
{
    if (!entry.is_object())
        return std::nullopt;
    for (auto key : keys) {
        auto found = entry.find(key);
        if (found != entry.end() && found->is_string())
            return found->get<std::string>();
    }
    return std::nullopt;
}

TrendItem json_item(nlohmann::json const& entry, std::size_t position)
{
    TrendItem item;
    item.rank = static_cast<std::int64_t>(position);
    auto title = first_string(entry, { "title" });
    item.title = title && !title->empty() ? *title : std::string(untitled_item_title);
    item.summary = strip_html(first_string(entry, { "summary", "content_text", "content_html", "description" }).value_or(""));
    // A numeric id is skipped because it is not a string: { "id": 17, "url": "u" } gets the id
    // "u". With none of the four keys, the position itself is the id.
    item.id = first_string(entry, { "id", "guid", "url", "link" }).value_or(std::to_string(position));
    item.url = first_string(entry, { "url", "external_url", "link" }).value_or("");
    auto date = first_string(
        entry, { "date_published", "date_modified", "pubDate", "pubdate", "isoDate", "published", "updated" });
    item.published_at = parse_datetime(date ? std::optional<std::string_view>(*date) : std::nullopt);
    item.thumbnail = first_string(entry, { "image", "banner_image", "enclosure_url", "itunes_image" });
    return item;
}

}

std::vector<TrendItem> parse_xml_feed(std::string_view body, std::size_t limit)
{
    // The flags ignore case and let the dot cross line breaks. The lazy groups stop at the first
    // closing tag, so neighbouring entries are not merged, and the word boundary keeps "<items>"
    // from matching as "<item". Being static, the pattern is built once.
    static Pattern const items(R"((?is)<item\b[^>]*>(.*?)</item>|<entry\b[^>]*>(.*?)</entry>)");
    std::vector<TrendItem> parsed;
    auto matches = items.find_all(body, limit);
    for (std::size_t index = 0; index < matches.size(); ++index) {
        auto const& groups = matches[index].groups;
        // Each alternative of the pattern has its own group: the first is set for an RSS item, the
        // second for an Atom entry.
        auto text = groups[0] ? *groups[0] : groups[1].value_or("");
        parsed.push_back(xml_item(text, index + 1));
    }
    return parsed;
}

std::vector<TrendItem> parse_json_feed(nlohmann::json const& feed, std::size_t limit)
{
    auto list = item_list(feed);
    std::vector<TrendItem> parsed;
    for (std::size_t index = 0; index < list.size() && index < limit; ++index)
        parsed.push_back(json_item(list[index], index + 1));
    return parsed;
}

}
