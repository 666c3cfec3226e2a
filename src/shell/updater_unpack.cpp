#include "shell/updater_unpack.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <map>
#include <memory>
#include <optional>

#include "base/try.hpp"

namespace tess {

namespace {

namespace fs = std::filesystem;

struct ReaderDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterDeleter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};

// The entry's path made relative to the package's root ("./a" is "a"); none
// when it is absolute or climbs with "..". An empty path is the root itself.
std::optional<fs::path> contained_path(std::string_view name)
{
    fs::path const path(name);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return std::nullopt;
    fs::path result;
    for (auto const& part : path) {
        if (part == "..")
            return std::nullopt;
        if (part != "." && !part.empty())
            result /= part;
    }
    return result;
}

std::string library_error(char const* action, archive* handle)
{
    char const* text = archive_error_string(handle);
    return std::string(action) + " the update package: " + (text ? text : "unknown error");
}

std::string refusal(std::string_view name, std::string_view why)
{
    return "the update package's entry \"" + std::string(name) + "\" " + std::string(why);
}

enum class Kind { Folder, File, Link };

// What is unpacked so far, by path below the folder. A link is checked
// against it, not against its own text alone: "l2 -> ." then "l1 -> l2/.."
// reads as inside but leads to the folder's parent. Since no entry may
// replace an earlier one, what a link was checked against stays true.
class UnpackedTree {
public:
    UnpackedTree() { m_kinds.emplace(fs::path(), Kind::Folder); }

    // Records an entry and the folders libarchive makes for it; refuses one
    // below a file or a link, or one that replaces an earlier entry (a
    // folder may be named again).
    std::expected<void, std::string_view> add(fs::path const& relative, Kind kind)
    {
        fs::path ancestor;
        for (auto const& part : relative.parent_path()) {
            ancestor /= part;
            auto [found, added] = m_kinds.emplace(ancestor, Kind::Folder);
            if (!added && found->second != Kind::Folder)
                return std::unexpected("lies below a file or a link");
        }
        auto [found, added] = m_kinds.emplace(relative, kind);
        if (!added && (kind != Kind::Folder || found->second != Kind::Folder))
            return std::unexpected("replaces an entry unpacked before it");
        return {};
    }

    // A symbolic link's target is walked from the link's folder: every part
    // but the last must be a folder unpacked before it, and ".." never
    // climbs above the root.
    std::expected<void, std::string_view> check_link(fs::path const& link, std::string_view target) const
    {
        fs::path const to(target);
        if (to.empty() || to.is_absolute())
            return std::unexpected("links out of the program's folder");
        fs::path at = link.parent_path();
        for (auto part = to.begin(); part != to.end(); ++part) {
            if (part->empty() || *part == ".")
                continue;
            if (*part == "..") {
                if (at.empty())
                    return std::unexpected("links out of the program's folder");
                at = at.parent_path();
                continue;
            }
            at /= *part;
            if (std::next(part) == to.end())
                break;
            auto found = m_kinds.find(at);
            if (found == m_kinds.end() || found->second == Kind::File)
                return std::unexpected("links through a folder not unpacked before it");
            if (found->second == Kind::Link)
                return std::unexpected("links through another link");
        }
        return {};
    }

    bool is_file(fs::path const& relative) const
    {
        auto found = m_kinds.find(relative);
        return found != m_kinds.end() && found->second == Kind::File;
    }

private:
    std::map<fs::path, Kind> m_kinds;
};

std::expected<void, std::string> place_entry(archive_entry* entry, fs::path const& folder, UnpackedTree& tree)
{
    std::string const name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    auto relative = contained_path(name);
    auto const type = archive_entry_filetype(entry);
    if (!relative || (relative->empty() && type != AE_IFDIR))
        return std::unexpected(refusal(name, "leaves the program's folder"));
    auto const kind = type == AE_IFLNK ? Kind::Link : type == AE_IFDIR ? Kind::Folder : Kind::File;
    if (type == AE_IFLNK) {
        char const* target = archive_entry_symlink(entry);
        auto checked = tree.check_link(*relative, target ? target : "");
        if (!checked)
            return std::unexpected(refusal(name, checked.error()));
    } else if (char const* hardlink = archive_entry_hardlink(entry)) {
        // A hard link's target is a path of the package, placed like an entry's.
        auto linked = contained_path(hardlink);
        if (!linked || linked->empty())
            return std::unexpected(refusal(name, "links out of the program's folder"));
        if (!tree.is_file(*linked))
            return std::unexpected(refusal(name, "links to no file unpacked before it"));
        archive_entry_set_hardlink(entry, (folder / *linked).c_str());
    } else if (type != AE_IFREG && type != AE_IFDIR) {
        return std::unexpected(refusal(name, "is neither a file, a folder nor a link"));
    }
    if (auto added = tree.add(*relative, kind); !added)
        return std::unexpected(refusal(name, added.error()));
    archive_entry_set_pathname(entry, (folder / *relative).c_str());
    return {};
}

std::string too_large(UnpackLimits const& limits)
{
    return "the update package unpacks to more than " + std::to_string(limits.max_bytes) + " bytes";
}

// Copies one entry's data, counting what it writes into `unpacked`.
std::expected<void, std::string> copy_data(
    archive* reader, archive* writer, std::uintmax_t& unpacked, UnpackLimits const& limits)
{
    char const* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    std::uintmax_t const before = unpacked;
    int status = ARCHIVE_OK;
    while ((status = archive_read_data_block(reader, reinterpret_cast<void const**>(&block), &size, &offset))
        == ARCHIVE_OK) {
        // A sparse entry's holes count as written: they are the file's size.
        unpacked = std::max(unpacked, before + static_cast<std::uintmax_t>(offset) + size);
        if (unpacked > limits.max_bytes)
            return std::unexpected(too_large(limits));
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return std::unexpected(library_error("cannot unpack", writer));
    }
    if (status != ARCHIVE_EOF)
        return std::unexpected(library_error("cannot read", reader));
    return {};
}

}

std::expected<void, std::string> unpack_update_package(
    fs::path const& archive_path, fs::path const& folder, UnpackLimits const& limits)
{
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!reader || !writer)
        return std::unexpected(std::string("cannot unpack the update package: out of memory"));
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // Entries are written below the staging folder by absolute path, so the
    // absolute-path refusal is ours (above, before the folder is prefixed);
    // libarchive still refuses ".." and writing through a link. Owners and
    // set-id bits are not restored, and the mode goes through the umask.
    archive_write_disk_set_options(writer.get(),
        ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK)
        return std::unexpected(library_error("cannot read", reader.get()));
    UnpackedTree tree;
    std::size_t entries = 0;
    std::uintmax_t unpacked = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return std::unexpected(library_error("cannot read", reader.get()));
        if (++entries > limits.max_entries)
            return std::unexpected("the update package has more than " + std::to_string(limits.max_entries) + " entries");
        // The declared size refuses early; the data is counted as it is written.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
            && unpacked + static_cast<std::uintmax_t>(archive_entry_size(entry)) > limits.max_bytes)
            return std::unexpected(too_large(limits));
        TRY(place_entry(entry, folder, tree));
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return std::unexpected(library_error("cannot unpack", writer.get()));
        TRY(copy_data(reader.get(), writer.get(), unpacked, limits));
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return std::unexpected(library_error("cannot unpack", writer.get()));
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return std::unexpected(library_error("cannot unpack", writer.get()));
    if (entries == 0)
        return std::unexpected(std::string("the update package is empty"));
    return {};
}

}
