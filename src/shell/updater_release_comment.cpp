/*
 * Splits a trusted comment into words and compares them with the expected product, platform and
 * version, then requires that version to be newer than the installed one. The comment must already
 * be verified, since no signature is checked here.
 */
#include "shell/updater_release_comment.hpp"

#include <vector>

#include "shell/updater_version.hpp"

namespace tess {

namespace {

constexpr std::string_view product = "tessellarium";

// Each space separates, so a doubled one yields an empty word: "a  b" gives "a", "" and "b", and a
// comment spaced like that fails the count of three. One trailing space adds no word. The results
// are views into text and must not outlive it.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        auto end = text.find(' ');
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return result;
}

}

std::expected<void, std::string> check_release_comment(std::string_view comment, std::string_view offered_version,
    std::string_view installed_version, std::string_view target)
{
    auto const parts = words(comment);
    if (parts.size() != 3 || parts[0] != product)
        return std::unexpected("the update signature's trusted comment \"" + std::string(comment)
            + "\" does not name a release of this program");
    if (parts[2] != target)
        return std::unexpected(
            "the update package is signed for the platform " + std::string(parts[2]) + ", not " + std::string(target));
    // Compared as text, which is stricter than version order: "1.2.0+a" and "1.2.0+b" do not
    // match.
    if (parts[1] != offered_version)
        return std::unexpected("the update package is signed as version " + std::string(parts[1])
            + ", but the feed offers " + std::string(offered_version));
    auto const signed_version = parse_semantic_version(parts[1]);
    auto const installed = parse_semantic_version(installed_version);
    if (!signed_version || !installed || !is_newer(*signed_version, *installed))
        return std::unexpected("the update package's version " + std::string(parts[1])
            + " is not newer than the installed " + std::string(installed_version));
    return {};
}

}
