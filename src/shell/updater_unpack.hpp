#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tess {

// Unpacks a gzip-compressed tar into `folder` (existing, empty, absolute,
// canonical). Refuses, as an error text, any entry with an absolute path or
// a ".." part, a link that leads out of the folder, and anything but
// folders, files and links (no devices, FIFOs or sockets). What was written
// before a refusal stays for the caller to remove.
std::expected<void, std::string> unpack_update_package(
    std::filesystem::path const& archive, std::filesystem::path const& folder);

}
