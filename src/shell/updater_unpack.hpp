#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace tess {

// What one package may unpack to. A few megabytes of gzip inflate to
// gigabytes, so the download's own limit does not bound the disk.
struct UnpackLimits {
    // The files' bytes together. The installed program is a few hundred
    // MiB; a few MB of gzip that inflate to several GiB must stop well
    // before they fill the disk.
    std::uintmax_t max_bytes { std::uintmax_t(1) << 30 };
    std::size_t max_entries { 100'000 };
};

// Unpacks a gzip-compressed tar into `folder` (existing, empty, absolute,
// canonical). Refuses, as an error text, any entry with an absolute path or
// a ".." part, an entry that replaces one unpacked before it, a link whose
// target leaves the folder or passes through another link, anything but
// folders, files and links (no devices, FIFOs or sockets), and a package
// past the limits. What was written before a refusal stays for the caller
// to remove.
std::expected<void, std::string> unpack_update_package(
    std::filesystem::path const& archive, std::filesystem::path const& folder, UnpackLimits const& = {});

}
