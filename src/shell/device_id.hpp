#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/desktop_tool_error.hpp"
#include "shell/command_context.hpp"

namespace tess {

// The stored identifier, else `preferred`, else the machine's fingerprint;
// a new choice is stored for every later call. A stored or preferred text
// with a control character (CR, LF, NUL, …) is passed over.
Result<std::string> get_device_id(CommandContext const&, std::optional<std::string> const& preferred);

// "ts-desktop-" and the FNV-1a 64 hash of product, system, architecture,
// user, host and data directory.
Result<std::string> stable_device_fingerprint(CommandContext const&);

std::uint64_t fnv1a_64(std::string_view bytes);

}
