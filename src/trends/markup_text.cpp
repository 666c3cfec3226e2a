/*
 * Turns the markup of feeds and pages into plain text with regular expressions instead of a
 * parser. first_text_between finds an element and passes its content through unwrap_cdata and then
 * strip_html, which unescapes entities and collapses white space; first_attr reads an attribute
 * value and only unescapes it. Compiled patterns are shared between calls, either as function
 * statics or in the mutex-guarded map of pattern_for.
 */
#include "trends/markup_text.hpp"

#include <map>
#include <memory>
#include <mutex>

#include "base/pattern.hpp"
#include "base/text.hpp"

namespace tess {

namespace {

// Patterns built from tag names are compiled on first use and kept: the
// names come from this program, so the set stays small.
Pattern const& pattern_for(std::string const& source)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Pattern>, std::less<>> patterns;
    std::lock_guard lock(mutex);
    auto& slot = patterns[source];
    if (!slot)
        slot = std::make_unique<Pattern>(source);
    // The reference stays valid after the lock is released: map nodes do not move on insertion,
    // and no entry is erased or replaced.
    return *slot;
}

// `from` must not be empty: the search position would stay at 0 and the loop would not end.
std::string replace_every(std::string text, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t start = 0;
    while (true) {
        auto found = text.find(from, start);
        if (found == std::string::npos)
            break;
        out.append(text, start, found - start);
        out.append(to);
        start = found + from.size();
    }
    // A match moves start forward by at least one byte, so 0 here means nothing was found.
    if (start == 0)
        return text;
    out.append(text, start);
    return out;
}

std::string collapse_white_space(std::string_view text)
{
    std::string out;
    while (true) {
        text = trim_start_white_space(text);
        if (text.empty())
            return out;
        // The word runs up to the next white space: the point where trimming
        // the rest from the start would remove something.
        std::size_t end = 0;
        while (end < text.size()) {
            auto rest = text.substr(end);
            if (trim_start_white_space(rest).size() != rest.size())
                break;
            auto lead = static_cast<unsigned char>(text[end]);
            // The lead byte gives the length of the UTF-8 character, so trimming is tried only
            // where a character starts: 0xE7 steps 3 bytes. A sequence cut off at the end can push
            // `end` past the text, hence the std::min below.
            end += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        }
        if (!out.empty())
            out += ' ';
        out.append(text.substr(0, std::min(end, text.size())));
        text.remove_prefix(std::min(end, text.size()));
    }
}

}

std::string html_unescape_basic(std::string_view text)
{
    std::string out(text);
    out = replace_every(std::move(out), "&amp;", "&");
    out = replace_every(std::move(out), "&lt;", "<");
    out = replace_every(std::move(out), "&gt;", ">");
    out = replace_every(std::move(out), "&quot;", "\"");
    out = replace_every(std::move(out), "&#39;", "'");
    out = replace_every(std::move(out), "&nbsp;", " ");
    return out;
}

std::string strip_html(std::string_view text)
{
    static Pattern const scripts(R"((?is)<script\b[^>]*>.*?</script>|<style\b[^>]*>.*?</style>)");
    static Pattern const tags(R"((?is)<[^>]+>)");
    // Script and style elements go first, with their content; removing only their tags would leave
    // the code behind as text.
    auto without_scripts = scripts.replace_all(text, " ");
    auto without_tags = tags.replace_all(without_scripts, " ");
    // Unescaping after the tags are gone keeps an escaped "<" as text. Collapsing comes last
    // because removed tags and &nbsp; both leave spaces.
    return collapse_white_space(html_unescape_basic(without_tags));
}

std::string unwrap_cdata(std::string_view text)
{
    static Pattern const cdata(R"((?s)<!\[CDATA\[(.*?)\]\]>)");
    std::string out;
    std::size_t copied = 0;
    // Match offsets count from the start of text, not from `copied`, so the text between two
    // sections is the difference of the two.
    while (auto match = cdata.find(text, copied)) {
        out.append(text.substr(copied, match->start - copied));
        out.append(match->groups[0].value_or(""));
        copied = match->end;
    }
    out.append(text.substr(copied));
    return out;
}

std::optional<std::string> first_text_between(std::string_view text, std::span<std::string_view const> tags)
{
    for (auto tag : tags) {
        auto source = "(?is)<" + std::string(tag) + R"(\b[^>]*>(.*?)</)" + std::string(tag) + ">";
        auto match = pattern_for(source).find(text);
        if (!match)
            continue;
        auto stripped = strip_html(unwrap_cdata(match->groups[0].value_or("")));
        // An element that strips to nothing does not end the search: with "article" blank and
        // "main" holding "Hi", the answer is "Hi".
        if (!stripped.empty())
            return stripped;
    }
    return std::nullopt;
}

std::optional<std::string> first_attr(std::string_view text, std::string_view tag, std::string_view attribute)
{
    // The white space demanded before the attribute keeps "content" from matching inside
    // "data-content". The value must be quoted and not empty.
    auto source = "(?is)<" + std::string(tag) + R"(\b[^>]*\s)" + std::string(attribute) + R"(=["']([^"']+)["'][^>]*>)";
    auto match = pattern_for(source).find(text);
    if (!match)
        return std::nullopt;
    return html_unescape_basic(match->groups[0].value_or(""));
}

}
