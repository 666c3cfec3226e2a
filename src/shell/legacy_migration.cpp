#include "shell/legacy_migration.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/try.hpp"
#include "base/unique_fd.hpp"
#include "base/write_all.hpp"
#include "shell/app_paths.hpp"

namespace tess {

namespace {

namespace fs = std::filesystem;

// A copy in progress is named ".name.migrating-<pid>".
constexpr std::string_view migrating_infix = ".migrating-";

DesktopToolError last_os_error() { return DesktopToolError::io_error_from_errno(errno); }

// Existence follows links, so a broken link counts as missing.
bool present(fs::path const& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool is_dir(fs::path const& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<void> copy_content(int from, int to)
{
    std::array<char, 1 << 16> buffer;
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(last_os_error());
        if (got == 0)
            return {};
        auto written = write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        if (!written)
            return written;
    }
}

// Copies into a temporary name beside the target and renames it into place
// without replacing anything, so no partial file ever carries the name.
Result<void> copy_into_place(int source_fd, mode_t mode, fs::path const& target)
{
    auto temporary = target.parent_path()
        / ("." + target.filename().string() + std::string(migrating_infix) + std::to_string(::getpid()));
    UniqueFd target_file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!target_file.is_open())
        return std::unexpected(last_os_error());
    auto copied = copy_content(source_fd, target_file.get());
    if (copied && ::fchmod(target_file.get(), mode & 07777) != 0)
        copied = std::unexpected(last_os_error());
    if (copied && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0 && errno != EEXIST)
        copied = std::unexpected(last_os_error());
    ::unlink(temporary.c_str());
    return copied;
}

// ".name.migrating-<pid>" of a process that has ended: a copy a stopped
// migration left unfinished. A running one's copies stay its own.
bool is_interrupted_copy(std::string const& name)
{
    auto suffix = name.rfind(migrating_infix);
    if (!name.starts_with('.') || suffix == std::string::npos || suffix < 2)
        return false;
    auto digits = name.substr(suffix + migrating_infix.size());
    if (digits.empty() || digits.size() > 9 || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return ::kill(static_cast<pid_t>(std::stol(digits)), 0) != 0 && errno == ESRCH;
}

void remove_if_interrupted_copy(fs::directory_entry const& entry)
{
    std::error_code ignored;
    if (is_interrupted_copy(entry.path().filename().string()) && entry.is_regular_file(ignored))
        fs::remove(entry.path(), ignored);
}

// A migration killed mid-copy leaves its temporary copies behind; the next
// one removes them before it starts, from where copies are written. Best
// effort: a copy that cannot be removed does not stop the start-up.
void remove_interrupted_copies(fs::path const& current)
{
    std::error_code ignored;
    for (fs::directory_iterator it(current, ignored), end; !ignored && it != end; it.increment(ignored))
        remove_if_interrupted_copy(*it);
    for (auto tree : { "uploads", "video-tools" }) {
        ignored.clear();
        for (fs::recursive_directory_iterator it(current / tree, ignored), end; !ignored && it != end; it.increment(ignored))
            remove_if_interrupted_copy(*it);
    }
}

Result<void> copy_files_if_missing(fs::path const& from, fs::path const& to, std::initializer_list<std::string_view> names)
{
    for (auto name : names) {
        auto copied = copy_file_if_missing(from / name, to / name);
        if (!copied)
            return copied;
    }
    return {};
}

}

Result<void> copy_file_if_missing(fs::path const& source, fs::path const& target)
{
    if (!present(source) || present(target))
        return {};
    TRY(create_dir_all(target.parent_path()));
    // Non-blocking, so a FIFO among the files cannot hang the start-up.
    UniqueFd source_file(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!source_file.is_open())
        return std::unexpected(last_os_error());
    int source_fd = source_file.get();
    struct stat info;
    if (::fstat(source_fd, &info) != 0)
        return std::unexpected(last_os_error());
    // Only files and directories are data; a FIFO, socket or device is not.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return {};
    int flags = ::fcntl(source_fd, F_GETFL);
    ::fcntl(source_fd, F_SETFL, flags & ~O_NONBLOCK);
    return copy_into_place(source_fd, info.st_mode, target);
}

Result<void> copy_dir_missing(fs::path const& source, fs::path const& target)
{
    if (!is_dir(source))
        return {};
    TRY(create_dir_all(target));
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(source.c_str()), ::closedir);
    if (!directory)
        return std::unexpected(last_os_error());
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0)
                return std::unexpected(last_os_error());
            return {};
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        auto child_source = source / name;
        auto child_target = target / name;
        auto copied = is_dir(child_source) ? copy_dir_missing(child_source, child_target)
                                                 : copy_file_if_missing(child_source, child_target);
        if (!copied)
            return copied;
    }
}

Result<void> migrate_legacy_app_data(platform::PathResolver const& paths, std::string_view legacy_identifier)
{
    auto current = TRY(paths.app_data_dir());
    if (!current.has_parent_path() || current.parent_path() == current)
        return {};
    auto legacy = current.parent_path() / legacy_identifier;
    if (legacy.lexically_normal() == current.lexically_normal() || !present(legacy))
        return {};
    if (present(current / legacy_migration_marker))
        return {};
    TRY(create_dir_all(current));
    remove_interrupted_copies(current);

    // The database goes in last: its presence means the set is complete, so
    // a failed companion copy is retried at the next start and no committed
    // row that only the write-ahead log holds is lost.
    constexpr std::string_view database = "tessellarium.sqlite3";
    if (!present(current / database) && present(legacy / database))
        TRY(copy_files_if_missing(legacy, current, { "tessellarium.sqlite3-wal", "tessellarium.sqlite3-shm", database }));
    TRY(copy_file_if_missing(legacy / "device-id.txt", current / "device-id.txt"));
    TRY(copy_dir_missing(legacy / "uploads", current / "uploads"));
    TRY(copy_dir_missing(legacy / "video-tools", current / "video-tools"));

    UniqueFd marker(::open((current / legacy_migration_marker).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!marker.is_open())
        return std::unexpected(last_os_error());
    return {};
}

}
