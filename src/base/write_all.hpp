#pragma once

#include <string_view>

#include "base/desktop_tool_error.hpp"

namespace tess {

// Writes all of `bytes` to `fd`, writing the rest again after a short write.
// A write that takes nothing fails with "failed to write whole buffer".
Result<void> write_all(int fd, std::string_view bytes);

}
