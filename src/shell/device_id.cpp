#include "shell/device_id.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/exclusive_file.hpp"
#include "base/read_file.hpp"
#include "base/text.hpp"
#include "base/try.hpp"
#include "shell/app_paths.hpp"

namespace tess {

namespace {

// The first of `names` that is set (even to the empty text) and valid UTF-8.
std::string first_set_variable(std::initializer_list<char const*> names)
{
    for (auto const* name : names) {
        char const* value = std::getenv(name);
        if (value && is_valid_utf8(value))
            return value;
    }
    return {};
}

// The identifier goes into the "x-device-id" header, where CR, LF or NUL
// would end or split it.
bool has_control_character(std::string_view text)
{
    return std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// An unreadable file (a directory in its place, say) is no stored value,
// nor is one that cannot be a header's value.
std::optional<std::string> read_stored(std::filesystem::path const& path)
{
    auto content = read_whole_file(path);
    if (!content || !is_valid_utf8(*content))
        return std::nullopt;
    auto trimmed = trim_white_space(*content);
    if (trimmed.empty() || has_control_character(trimmed))
        return std::nullopt;
    return std::string(trimmed);
}

// Through a temporary file and a rename, so that a crash never leaves a
// truncated identifier behind.
Result<void> write_stored(std::filesystem::path const& path, std::string const& identifier)
{
    auto file = TRY(NewFile::create_temporary(path.parent_path()));
    TRY(file.write(identifier));
    return std::move(file).replace(path);
}

}

std::uint64_t fnv1a_64(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

Result<std::string> stable_device_fingerprint(CommandContext const& context)
{
    auto data_dir = TRY(context.paths.app_data_dir());
    std::string text = "tessellarium|" + std::string(platform::os_name()) + "|" + std::string(platform::arch_name())
        + "|" + first_set_variable({ "USER", "USERNAME", "LOGNAME" }) + "|"
        + first_set_variable({ "HOSTNAME", "COMPUTERNAME" }) + "|" + to_valid_utf8(data_dir.string());
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a_64(text)));
    return "ts-desktop-" + std::string(hex);
}

Result<std::string> get_device_id(CommandContext const& context, std::optional<std::string> const& preferred)
{
    auto path = TRY(device_id_path(context));
    if (auto stored = read_stored(path))
        return *stored;
    // Trimmed in place: a view into a temporary copy would outlive it.
    std::string identifier(preferred ? trim_white_space(*preferred) : std::string_view());
    if (identifier.empty() || has_control_character(identifier))
        identifier = TRY(stable_device_fingerprint(context));
    TRY(write_stored(path, identifier));
    return identifier;
}

}
