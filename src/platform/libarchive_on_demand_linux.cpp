// The libarchive functions the updater calls, each loading libarchive at its
// first call. Only an update unpacks a package, and libarchive brings a dozen
// libraries with it (libxml2, ICU's 30 MB of data, four compressors, nettle,
// ACL), so the program is not linked with it. A process without the library
// sees the failure values below, never a crash.

#include <archive.h>
#include <archive_entry.h>
#include <cstddef>

#include "base/on_demand_library.hpp"

namespace {

// The handle is a static local, so the load happens once, even with several threads calling, and
// its outcome stays for the life of the process: a failed load is not tried again.
void* libarchive()
{
    static void* const handle = tess::load_on_demand("libarchive.so.13");
    return handle;
}

}

extern "C" {

// Has the library's own name and C linkage, so callers written against archive.h link to it
// unchanged. The static keeps the function found at the first call, and later calls only test it
// and go through it. The functions below work the same way.
archive* archive_read_new()
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_read_new, "archive_read_new");
    // Null is also how libarchive reports that it could not allocate a reader, so one check in the
    // caller covers both cases.
    return function ? function() : nullptr;
}

archive* archive_write_disk_new()
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_write_disk_new, "archive_write_disk_new");
    return function ? function() : nullptr;
}

int archive_read_free(archive* reader)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_read_free, "archive_read_free");
    // ARCHIVE_FATAL is libarchive's own code for a handle that can no longer be used, so callers
    // need no separate test for an absent library.
    return function ? function(reader) : ARCHIVE_FATAL;
}

int archive_write_free(archive* writer)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_write_free, "archive_write_free");
    return function ? function(writer) : ARCHIVE_FATAL;
}

// Filters and formats have to be enabled on a reader before it is opened; this one and the tar
// format below together cover a .tar.gz.
int archive_read_support_filter_gzip(archive* reader)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_read_support_filter_gzip, "archive_read_support_filter_gzip");
    return function ? function(reader) : ARCHIVE_FATAL;
}

int archive_read_support_format_tar(archive* reader)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_read_support_format_tar, "archive_read_support_format_tar");
    return function ? function(reader) : ARCHIVE_FATAL;
}

// The flags apply to the entries written afterwards, so they are set before the first
// archive_write_header.
int archive_write_disk_set_options(archive* writer, int flags)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_write_disk_set_options, "archive_write_disk_set_options");
    return function ? function(writer, flags) : ARCHIVE_FATAL;
}

int archive_read_open_filename(archive* reader, char const* path, std::size_t block_size)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_read_open_filename, "archive_read_open_filename");
    return function ? function(reader, path, block_size) : ARCHIVE_FATAL;
}

// The failure value differs from ARCHIVE_EOF, so an absent library cannot pass for an archive that
// has reached its end. In that case `entry` is not written and must not be used.
int archive_read_next_header(archive* reader, archive_entry** entry)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_read_next_header, "archive_read_next_header");
    return function ? function(reader, entry) : ARCHIVE_FATAL;
}

// Without the library `block`, `size` and `offset` keep their old values, so the result has to be
// checked before they are read.
int archive_read_data_block(archive* reader, void const** block, std::size_t* size, la_int64_t* offset)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_read_data_block, "archive_read_data_block");
    return function ? function(reader, block, size, offset) : ARCHIVE_FATAL;
}

int archive_write_header(archive* writer, archive_entry* entry)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_write_header, "archive_write_header");
    return function ? function(writer, entry) : ARCHIVE_FATAL;
}

// Returns a signed size, in which ARCHIVE_FATAL stays negative and so cannot be taken for a count
// of bytes.
la_ssize_t archive_write_data_block(archive* writer, void const* block, std::size_t size, la_int64_t offset)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_write_data_block, "archive_write_data_block");
    return function ? function(writer, block, size, offset) : ARCHIVE_FATAL;
}

int archive_write_finish_entry(archive* writer)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_write_finish_entry, "archive_write_finish_entry");
    return function ? function(writer) : ARCHIVE_FATAL;
}

int archive_write_close(archive* writer)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_write_close, "archive_write_close");
    return function ? function(writer) : ARCHIVE_FATAL;
}

char const* archive_error_string(archive* handle)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_error_string, "archive_error_string");
    // Without the library the handle is null, as archive_read_new gave it, so the text does not
    // depend on it. It is a literal and must not be freed.
    return function ? function(handle) : "libarchive cannot be loaded";
}

char const* archive_entry_pathname(archive_entry* entry)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_entry_pathname, "archive_entry_pathname");
    return function ? function(entry) : nullptr;
}

// Null is also libarchive's answer for an entry that is no symbolic link, so it does not by itself
// mean a failure. The same holds for hard links below.
char const* archive_entry_symlink(archive_entry* entry)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_entry_symlink, "archive_entry_symlink");
    return function ? function(entry) : nullptr;
}

char const* archive_entry_hardlink(archive_entry* entry)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_entry_hardlink, "archive_entry_hardlink");
    return function ? function(entry) : nullptr;
}

mode_t archive_entry_filetype(archive_entry* entry)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_entry_filetype, "archive_entry_filetype");
    // 0 is none of the AE_IF types, so such an entry is neither a file, a directory nor a link.
    return function ? function(entry) : 0;
}

int archive_entry_size_is_set(archive_entry* entry)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_entry_size_is_set, "archive_entry_size_is_set");
    // 0 says that the size is unknown, which keeps the 0 from archive_entry_size from being read
    // as an empty file.
    return function ? function(entry) : 0;
}

la_int64_t archive_entry_size(archive_entry* entry)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_entry_size, "archive_entry_size");
    return function ? function(entry) : 0;
}

// Has no way to report a failure. Entries come from archive_read_next_header, which has already
// failed by then if the library is absent.
void archive_entry_set_pathname(archive_entry* entry, char const* path)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_entry_set_pathname, "archive_entry_set_pathname");
    if (function)
        function(entry, path);
}

void archive_entry_set_hardlink(archive_entry* entry, char const* path)
{
    static auto* const function = tess::on_demand_function(libarchive(), archive_entry_set_hardlink, "archive_entry_set_hardlink");
    if (function)
        function(entry, path);
}

}
