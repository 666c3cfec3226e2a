#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// A semantic version (major.minor.patch, an optional pre-release after "-"
// and build metadata after "+"), as the updater compares releases.
struct SemanticVersion {
    unsigned long long major { 0 };
    unsigned long long minor { 0 };
    unsigned long long patch { 0 };
    std::vector<std::string> pre_release;
};

std::optional<SemanticVersion> parse_semantic_version(std::string_view);

// Precedence: build metadata is ignored, a pre-release sorts before its release.
bool is_newer(SemanticVersion const& candidate, SemanticVersion const& running);

}
