#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tess {

// A release is signed with the trusted comment "tessellarium <version>
// <platform>" ("tessellarium 0.1.2 linux-x86_64"): the signature then covers
// what the package is, so a correctly signed older package cannot be offered
// under a newer version (replay, downgrade).
//
// Checks a verified trusted comment against the release the feed offers:
// the same product, platform and version, and a version newer than the
// installed one. Any mismatch is an error text.
std::expected<void, std::string> check_release_comment(std::string_view comment, std::string_view offered_version,
    std::string_view installed_version, std::string_view target);

}
