/*
 * Creates files that start out provisional and are removed by the destructor unless a step marks
 * them kept. The usual path is create, write, then one of keep, replace or place_exclusive; these
 * three close the file first and set m_kept only once they have succeeded. An early return on an
 * error therefore also cleans up.
 */
#include "base/exclusive_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "base/try.hpp"
#include "base/write_all.hpp"

namespace tess {

namespace {

// Far more than same-millisecond creations ever need; a bound so that a
// directory that refuses every name cannot spin forever.
constexpr int max_name_attempts = 10000;

// Attempt 0 is the bare name; "img", "png" and attempt 2 give "img-2.png".
std::string candidate_name(std::string_view stem, std::string_view extension, int attempt)
{
    std::string name(stem);
    if (attempt > 0)
        name += "-" + std::to_string(attempt);
    if (!extension.empty()) {
        name += '.';
        name += extension;
    }
    return name;
}

// Moves `from` to `to` unless `to` exists. Falls back to a hard link where
// the file system has no no-replace rename.
int move_no_replace(std::filesystem::path const& from, std::filesystem::path const& to)
{
    // The kernel checks for the target and moves in one step, so no other process can create `to`
    // in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two mean that the flag or the call is unsupported. Other errors, EEXIST among them, go
    // back to the caller, who may try another name.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // link also fails with EEXIST when the target exists, so the fallback keeps the no-replace
    // rule.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

}

Result<NewFile> NewFile::create_exclusive(std::filesystem::path const& directory, std::string_view stem,
    std::string_view extension)
{
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        auto path = directory / candidate_name(stem, extension, attempt);
        // O_EXCL makes the existence check and the creation one step, and a symbolic link under
        // that name counts as taken too.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return NewFile(UniqueFd(fd), std::move(path));
        // Only a taken name is worth another attempt; a missing directory, for instance, would
        // fail the same way each time.
        if (errno != EEXIST)
            return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    }
    return std::unexpected(DesktopToolError::io_error_from_errno(EEXIST));
}

Result<NewFile> NewFile::create_temporary(std::filesystem::path const& directory)
{
    auto pattern = (directory / ".tess-XXXXXX.part").string();
    // The 5 is the length of ".part", which must stay in step with the pattern. The call
    // overwrites the X's in place, so `pattern` holds the real path afterwards.
    int fd = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    return NewFile(UniqueFd(fd), std::filesystem::path(pattern));
}

// The moved-from object is marked kept, or its destructor would remove the file this one now owns.
NewFile::NewFile(NewFile&& other) noexcept
    : m_file(std::move(other.m_file))
    , m_path(std::move(other.m_path))
    , m_kept(std::exchange(other.m_kept, true))
{
}

NewFile::~NewFile()
{
    m_file.reset();
    if (!m_kept)
        ::unlink(m_path.c_str());
}

Result<void> NewFile::write(std::string_view bytes)
{
    return write_all(m_file.get(), bytes);
}

Result<void> NewFile::close()
{
    // Closed by hand: an error of close is an error of the write.
    int fd = m_file.release();
    // On Linux the descriptor is already gone after EINTR, so that counts as closed and is not
    // retried.
    if (::close(fd) != 0 && errno != EINTR)
        return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    return {};
}

Result<std::filesystem::path> NewFile::keep() &&
{
    TRY(close());
    m_kept = true;
    return m_path;
}

Result<void> NewFile::replace(std::filesystem::path const& target) &&
{
    TRY(close());
    if (::rename(m_path.c_str(), target.c_str()) != 0)
        return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    // The old name no longer belongs to this object, so the destructor must not unlink it.
    m_kept = true;
    return {};
}

Result<std::filesystem::path> NewFile::place_exclusive(std::filesystem::path const& directory, std::string_view stem,
    std::string_view extension) &&
{
    TRY(close());
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        auto target = directory / candidate_name(stem, extension, attempt);
        int error = move_no_replace(m_path, target);
        if (error == 0) {
            m_kept = true;
            return target;
        }
        if (error != EEXIST)
            return std::unexpected(DesktopToolError::io_error_from_errno(error));
    }
    return std::unexpected(DesktopToolError::io_error_from_errno(EEXIST));
}

Result<std::filesystem::path> write_new_file(std::filesystem::path const& directory, std::string_view stem,
    std::string_view extension, std::string_view bytes)
{
    auto file = TRY(NewFile::create_exclusive(directory, stem, extension));
    // If the write fails, `file` goes out of scope unkept and the partial file is removed.
    TRY(file.write(bytes));
    return std::move(file).keep();
}

}
