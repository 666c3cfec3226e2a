#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tess {

// Text utilities for feeds and pages read with regular expressions. Every
// input must be valid UTF-8.

// Replaces &amp; &lt; &gt; &quot; &#39; &nbsp;, one after the other, so a
// doubly escaped "<" ends as "<". No other entity is touched.
std::string html_unescape_basic(std::string_view);

// Drops script and style elements and every tag, unescapes the basic
// entities, and collapses runs of white space into single spaces.
std::string strip_html(std::string_view);

// Replaces each CDATA section by its content. Feeds wrap titles, links and
// descriptions in CDATA; the section's content is the text, not a tag.
std::string unwrap_cdata(std::string_view);

// The stripped text of the first element of the first tag (in the given
// order) whose first element holds any text.
std::optional<std::string> first_text_between(std::string_view text, std::span<std::string_view const> tags);

// The unescaped value of `attribute` on the first `tag` element carrying it.
std::optional<std::string> first_attr(std::string_view text, std::string_view tag, std::string_view attribute);

}
