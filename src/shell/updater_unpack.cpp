#include "shell/updater_unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <optional>

namespace tess {

namespace {

struct ReaderDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterDeleter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};

// The entry's path made relative to the package's root ("./a" is "a"); none
// when it is absolute or climbs with "..". An empty path is the root itself.
std::optional<std::filesystem::path> contained_path(std::string_view name)
{
    std::filesystem::path const path(name);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return std::nullopt;
    std::filesystem::path result;
    for (auto const& part : path) {
        if (part == "..")
            return std::nullopt;
        if (part != "." && !part.empty())
            result /= part;
    }
    return result;
}

// A symbolic link may point only at a place inside the package's root.
bool link_stays_inside(std::filesystem::path const& link, std::string_view target)
{
    std::filesystem::path const to(target);
    if (to.empty() || to.is_absolute())
        return false;
    std::filesystem::path resolved = (link.parent_path() / to).lexically_normal();
    return resolved.empty() || *resolved.begin() != "..";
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

std::expected<void, std::string> place_entry(archive_entry* entry, std::filesystem::path const& folder)
{
    std::string const name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    auto relative = contained_path(name);
    auto const type = archive_entry_filetype(entry);
    if (!relative || (relative->empty() && type != AE_IFDIR))
        return std::unexpected(refusal(name, "leaves the program's folder"));
    if (type == AE_IFLNK) {
        char const* target = archive_entry_symlink(entry);
        if (!target || !link_stays_inside(*relative, target))
            return std::unexpected(refusal(name, "links out of the program's folder"));
    } else if (char const* hardlink = archive_entry_hardlink(entry)) {
        // A hard link's target is a path of the package, placed like an entry's.
        auto linked = contained_path(hardlink);
        if (!linked || linked->empty())
            return std::unexpected(refusal(name, "links out of the program's folder"));
        archive_entry_set_hardlink(entry, (folder / *linked).c_str());
    } else if (type != AE_IFREG && type != AE_IFDIR) {
        return std::unexpected(refusal(name, "is neither a file, a folder nor a link"));
    }
    archive_entry_set_pathname(entry, (folder / *relative).c_str());
    return {};
}

}

std::expected<void, std::string> unpack_update_package(
    std::filesystem::path const& archive_path, std::filesystem::path const& folder)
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
    archive_entry* entry = nullptr;
    bool wrote_any = false;
    for (;;) {
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return std::unexpected(library_error("cannot read", reader.get()));
        auto placed = place_entry(entry, folder);
        if (!placed)
            return placed;
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return std::unexpected(library_error("cannot unpack", writer.get()));
        char const* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        while ((status = archive_read_data_block(reader.get(), reinterpret_cast<void const**>(&block), &size, &offset))
            == ARCHIVE_OK) {
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                return std::unexpected(
                    library_error("cannot unpack", writer.get()));
        }
        if (status != ARCHIVE_EOF)
            return std::unexpected(library_error("cannot read", reader.get()));
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return std::unexpected(library_error("cannot unpack", writer.get()));
        wrote_any = true;
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return std::unexpected(library_error("cannot unpack", writer.get()));
    if (!wrote_any)
        return std::unexpected(std::string("the update package is empty"));
    return {};
}

}
