/*
 * Replaces the program's folder with a downloaded release, in an order where each step guards the
 * next. Folder access, key and signature format are checked first; the package is then hashed
 * while it streams to disk, and it is unpacked only after its signature and trusted comment pass.
 * This happens in a hidden work folder beside the program's folder, and a single exchange at the
 * end brings the new program in. A failure removes the work folder; success leaves it, now holding
 * the replaced program, for remove_update_leftovers to delete.
 */
#include "shell/updater_install.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "base/try.hpp"
#include "shell/updater_release_comment.hpp"
#include "shell/updater_signature.hpp"
#include "shell/updater_unpack.hpp"

namespace tess {

namespace {

namespace fs = std::filesystem;

// Larger packages are refused before they fill the disk.
constexpr std::uintmax_t max_package_bytes = std::uintmax_t(1) << 30;

// A program folder /opt/app gives ".app.update-". Creation and cleanup share this prefix: after a
// change to it, folders left under the old prefix are no longer recognised.
std::string work_prefix(fs::path const& program_folder)
{
    return "." + program_folder.filename().string() + ".update-";
}

// A fresh work folder beside the program's folder, so that the swap is a
// rename within one file system.
std::expected<fs::path, std::string> make_work_folder(fs::path const& program_folder)
{
    // mkdtemp replaces the six X's in place, so the string must be writable and holds the real
    // path afterwards. The folder it creates is open to its owner only.
    std::string pattern = (program_folder.parent_path() / (work_prefix(program_folder) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return std::unexpected(
            "cannot write beside the program's folder " + program_folder.string() + ": " + std::strerror(errno));
    return fs::path(pattern);
}

std::expected<fs::path, std::string> writable_program_folder(fs::path const& folder)
{
    std::error_code error;
    // Resolves symlinks, so that for a linked installation the real folder is exchanged and the
    // work folder lies beside that one, not beside the link.
    auto canonical = fs::canonical(folder, error);
    if (error || !fs::is_directory(canonical))
        return std::unexpected("the program's folder " + folder.string() + " does not exist");
    // The swap renames the folder itself, so its parent must be writable too.
    if (::access(canonical.c_str(), W_OK) != 0 || ::access(canonical.parent_path().c_str(), W_OK) != 0)
        return std::unexpected("the program's folder " + canonical.string() + " is not writable");
    return canonical;
}

// Streams the package into the file and answers its digest.
std::expected<PackageDigest, std::string> download_package(UpdateRelease const& release, UpdateInstallTarget const& target,
    fs::path const& file_path, UpdateEventSink const& on_event)
{
    std::ofstream file(file_path, std::ios::binary | std::ios::trunc);
    if (!file)
        return std::unexpected("cannot write the update package: " + std::string(std::strerror(errno)));
    PackageHasher hasher;
    std::uintmax_t received = 0;
    bool too_large = false;
    platform::HttpRequest request;
    request.url = release.url;
    request.on_headers = [&](long, platform::HttpHeaders const& headers) {
        // Stays null when no length is sent, so the page can tell an unknown size from zero. The
        // comparison below relies on lower-case header names.
        nlohmann::json length = nullptr;
        for (auto const& [name, value] : headers) {
            if (name == "content-length")
                length = std::strtoull(value.c_str(), nullptr, 10);
        }
        on_event({ { "event", "Started" }, { "data", { { "contentLength", length } } } });
    };
    platform::HttpClient const client(target.http);
    auto response = client.send_streaming(request, [&](std::string_view piece) {
        // Counts the bytes that arrive, so the limit holds whatever length the headers declared.
        // It is tested before the write: the piece that takes the total past 1 GiB reaches neither
        // the hash nor the file.
        received += piece.size();
        if (received > max_package_bytes) {
            too_large = true;
            return false;
        }
        hasher.update(piece);
        file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        on_event({ { "event", "Progress" }, { "data", { { "chunkLength", piece.size() } } } });
        // A failed write, for instance on a full disk, gives the client the same false as an
        // oversized package.
        return static_cast<bool>(file);
    });
    // Tested before the response, because a transfer stopped by the callback may itself come back
    // as an error, whose text would hide the real reason.
    if (too_large)
        return std::unexpected("the update package is larger than " + std::to_string(max_package_bytes) + " bytes");
    if (!response)
        return std::unexpected(response.error().text());
    if (!response->is_success())
        return std::unexpected("the update package could not be downloaded: status " + std::to_string(response->status));
    // Closing flushes what the stream still buffers, so a write error at the very end may show
    // only in the check after it.
    file.close();
    if (!file)
        return std::unexpected(std::string("cannot write the update package"));
    on_event({ { "event", "Finished" } });
    return hasher.finish();
}

// The package's signature, then what its trusted comment says the package is.
std::expected<void, std::string> check_signature(UpdateRelease const& release, std::string_view installed_version,
    std::string const& public_key, PackageDigest const& digest)
{
    // The order matters: the trusted comment is mere text until verify_minisign has accepted it,
    // so its content is judged last.
    auto key = TRY(read_minisign_public_key(public_key));
    auto parsed = TRY(read_minisign_signature(release.signature));
    TRY(verify_minisign(key, parsed, digest));
    return check_release_comment(parsed.trusted_comment, release.version, installed_version, update_target);
}

std::expected<void, std::string> check_program(fs::path const& folder, std::string const& executable_name)
{
    std::error_code error;
    // symlink_status does not follow links, so a symlink under the executable's name is refused
    // even when it points to a regular file. A missing file is not a regular one either, so the
    // error code needs no check of its own.
    if (!fs::is_regular_file(fs::symlink_status(folder / executable_name, error)))
        return std::unexpected("the update package holds no program \"" + executable_name + "\"");
    return {};
}

// Both folders change places in one step: the program's folder is never missing.
std::expected<void, std::string> swap_folders(fs::path const& fresh, fs::path const& program_folder)
{
    // RENAME_EXCHANGE needs both paths to exist. Afterwards the path in fresh holds the old
    // program; where the file system lacks the exchange, the call fails and both folders stay as
    // they were.
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, program_folder.c_str(), RENAME_EXCHANGE) != 0)
        return std::unexpected("cannot replace the program's folder: " + std::string(std::strerror(errno)));
    return {};
}

std::expected<void, std::string> install_in(fs::path const& work, fs::path const& program_folder,
    UpdateRelease const& release, std::string_view installed_version, UpdateInstallTarget const& target,
    UpdateEventSink const& on_event)
{
    // A malformed key or signature fails before anything is downloaded.
    TRY(read_minisign_public_key(target.public_key));
    TRY(read_minisign_signature(release.signature));
    auto const package = work / "package.tar.gz";
    // The digest is taken from the bytes as they arrive, so the signature check need not read the
    // file again.
    auto digest = TRY(download_package(release, target, package, on_event));
    TRY(check_signature(release, installed_version, target.public_key, digest));
    auto const fresh = work / "program";
    std::error_code error;
    fs::create_directory(fresh, error);
    if (error)
        return std::unexpected("cannot unpack the update package: " + error.message());
    TRY(unpack_update_package(package, fresh, target.unpack_limits));
    // Frees the space early. A failure is ignored, since the package lies outside the fresh folder
    // and so cannot end up in the installed program.
    fs::remove(package, error);
    TRY(check_program(fresh, target.executable_name));
    return swap_folders(fresh, program_folder);
}

}

std::expected<void, std::string> install_update(UpdateRelease const& release, std::string_view installed_version,
    UpdateInstallTarget const& target, UpdateEventSink const& on_event)
{
    auto program_folder = TRY(writable_program_folder(target.program_folder));
    auto work = TRY(make_work_folder(program_folder));
    auto installed = install_in(work, program_folder, release, installed_version, target, on_event);
    // Only a failure cleans up: after the exchange, the work folder contains the replaced program,
    // from which this process may still be running.
    if (!installed) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    return installed;
}

// It goes by name alone and cannot tell a leftover from a work folder in use, so it must not run
// during an install. A parent folder that cannot be read gives an empty loop, and failures are
// ignored.
void remove_update_leftovers(fs::path const& program_folder)
{
    std::error_code error;
    auto const prefix = work_prefix(program_folder);
    for (auto const& entry : fs::directory_iterator(program_folder.parent_path(), error)) {
        // is_directory follows links, so symlinks are excluded separately: a link with a matching
        // name is left alone.
        if (entry.path().filename().string().starts_with(prefix) && entry.is_directory(error) && !entry.is_symlink(error))
            fs::remove_all(entry.path(), error);
    }
}

}
