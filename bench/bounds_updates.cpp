// Update packages that must be refused, offered to tess-invoke's updater:
// an older release signed as such but offered as newer, a chain of links
// that leads out of the program's folder, and 3 MB of gzip that unpacks to
// 3.1 GiB. Each must leave the installed folder as it was, with nothing
// beside it.

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../tests/shell/release_host.hpp"
#include "bounds_rows.hpp"
#include "child_run.hpp"
#include "shell/app_config.hpp"

namespace fs = std::filesystem;

namespace bench {

namespace {

// One member of a package as write_package puts it there. `type` decides which fields count: a
// directory uses neither content nor size, a link takes `content` as its target, and a regular
// file takes either `content` or `zero_bytes`.
struct Entry {
    std::string name;
    mode_t type;
    // A file's bytes or a link's target.
    std::string content {};
    // A file of this many zero bytes in place of `content`.
    std::uintmax_t zero_bytes { 0 };
};

// Entries go in the order given, which lets a case place a link ahead of another that passes
// through it. An existing file of that name is replaced.
void write_package(fs::path const& file, std::vector<Entry> const& entries)
{
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_filter_option(writer, "gzip", "compression-level", "9");
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_filename(writer, file.c_str());
    // One 1 MiB block is written over and over, so a file of several GiB never has to exist in
    // this process's memory.
    std::string const zeros(1 << 20, '\0');
    for (auto const& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        // Directories and the program itself get 0755; everything else, links included, gets 0644.
        archive_entry_set_perm(entry, e.type == AE_IFDIR || e.name.ends_with("tessellarium") ? 0755 : 0644);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.content.c_str());
        // The size must be known before the header is written. It counts `zero_bytes` alone when
        // that is set, so such an entry has to leave `content` empty.
        if (e.type == AE_IFREG)
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.zero_bytes ? e.zero_bytes : e.content.size()));
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG)
            archive_write_data(writer, e.content.data(), e.content.size());
        // For 3174 MiB this makes 3174 writes of one block each; the min shortens the last write
        // when the size is no multiple of 1 MiB.
        for (std::uintmax_t left = e.zero_bytes; left > 0; left -= std::min<std::uintmax_t>(left, zeros.size()))
            archive_write_data(writer, zeros.data(), std::min<std::uintmax_t>(left, zeros.size()));
        archive_entry_free(entry);
    }
    // Closing flushes what the gzip filter still holds, so the file is complete before the caller
    // signs and serves it.
    archive_write_close(writer);
    archive_write_free(writer);
}

std::string read_text(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every entry below `folder` with its bytes or link target.
std::map<std::string, std::string> snapshot(fs::path const& folder)
{
    std::map<std::string, std::string> entries;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        auto name = fs::relative(entry.path(), folder).string();
        // Links are tested first because is_regular_file follows them: a link to a file would
        // otherwise be recorded as that file's bytes. The iterator does not descend into linked
        // directories, so a link to "." cannot make it loop.
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else
            entries[name] = entry.is_regular_file() ? read_text(entry.path()) : "/";
    }
    return entries;
}

struct UpdateCase {
    std::string what;
    std::vector<Entry> extra_entries;
    // The version the release's signature names, and the one the feed offers.
    std::string signed_version;
    std::string offered_version;
    // The start of the refusal expected, not all of it, so a limit named at the end of the message
    // may vary.
    std::string error;
};

}

void run_update_cases(fs::path const& folder, int rounds, std::function<bool(std::string const&)> const& chosen)
{
    fs::create_directories(folder);
    tess::testing::ReleaseHost host(folder);
    auto const key = tess::testing::make_signing_key(folder, "release");
    // The program folder is the sole entry of prefix/lib, while packages and output go to `folder`
    // itself. Whatever else turns up in prefix/lib therefore came from the updater.
    auto const program_folder = folder / "prefix/lib/tessellarium";
    fs::create_directories(program_folder / "resources");
    std::ofstream(program_folder / "tessellarium") << "installed program";
    std::ofstream(program_folder / "resources/notes.txt") << "installed notes";
    // Taken once and compared after every round. Nothing restores the folder between rounds, so a
    // change made in one round also shows in the later ones.
    auto const installed = snapshot(program_folder);

    // Newer than the program's own version, whatever it is.
    std::string const newer = std::string(tess::app_config::version) + "1";
    std::string const older = "0.0.1";
    std::vector<Entry> const program = {
        { "./", AE_IFDIR },
        { "./tessellarium", AE_IFREG, "new program" },
        { "./resources/", AE_IFDIR },
        { "./resources/notes.txt", AE_IFREG, "new notes" },
    };
    // In the last two cases the signed and offered versions agree, so the refusal has to come from
    // the package's contents. In the link case, "l2/.." reads as the folder itself, but following
    // l2 to "." first makes it the folder's parent.
    UpdateCase const cases[] = {
        { "updater: older signed release offered as newer", {}, older, "9.9.9",
            "the update package is signed as version " + older + ", but the feed offers 9.9.9" },
        { "updater: link chain l2 -> ., l1 -> l2/..", { { "l2", AE_IFLNK, "." }, { "l1", AE_IFLNK, "l2/.." } }, newer,
            newer, "the update package's entry \"l1\" links through another link" },
        { "updater: 3 MB of gzip unpacking to 3.1 GiB", { { "resources/zeros", AE_IFREG, "", std::uintmax_t(3174) << 20 } },
            newer, newer, "the update package unpacks to more than" },
    };
    std::vector<std::string> notes;
    for (auto const& each : cases) {
        if (!chosen(each.what))
            continue;
        // Each package holds a complete program plus the case's extra entries, so it differs from
        // an ordinary update only in what the case is about.
        auto entries = program;
        entries.insert(entries.end(), each.extra_entries.begin(), each.extra_entries.end());
        auto const package = folder / "package.tar.gz";
        write_package(package, entries);
        // Signs the finished file, so this has to follow write_package. The text passed along
        // carries the signed version, which the first case sets to 0.0.1 while the feed says
        // 9.9.9.
        auto const signature = tess::testing::sign_file(key, package,
            "tessellarium " + each.signed_version + " linux-x86_64");
        host.serve("/package.tar.gz", read_text(package));
        host.serve("/latest.json",
            nlohmann::json { { "version", each.offered_version }, { "notes", "" }, { "pub_date", "2026-12-01T00:00:00Z" },
                { "platforms",
                    { { "linux-x86_64",
                        { { "url", host.url("/package.tar.gz") },
                            { "signature", tess::testing::base64_text(signature) } } } } } }
                .dump());
        std::vector<Round> results;
        for (int round = 0; round < rounds; ++round) {
            auto const output = folder / "output.txt";
            auto run = run_child({ TESS_INVOKE_PATH, "--install-dir", program_folder.string(), "--update-endpoint",
                                     host.url("/latest.json"), "--update-public-key", key.public_key,
                                     "--update-ca-file", host.ca_file().string(), "plugin:updater|download_and_install" },
                output.string());
            // For `a\n"b"\n` the search starts before the final newline and finds the one after
            // `a`, leaving `"b"\n`. With no earlier newline, npos + 1 is 0 and the whole answer is
            // taken; an empty answer ends up there too.
            auto answer = read_text(output);
            Round result;
            result.peak_mib = static_cast<double>(run.peak_kib) / 1024;
            result.milliseconds = run.milliseconds;
            result.answer_bytes = answer.size();
            // The refusal is the last line, a JSON string.
            auto last_line = answer.substr(answer.rfind('\n', answer.size() - 2) + 1);
            // With exceptions off, text that is not JSON gives a discarded value, for which
            // is_string is false. A crash or empty output thus counts as an unexpected outcome
            // instead of ending the benchmark.
            auto refusal = nlohmann::json::parse(last_line, nullptr, false);
            result.as_expected = run.exit_code == 1 && refusal.is_string()
                && refusal.get<std::string>().starts_with(each.error);
            if (!result.as_expected)
                std::fprintf(stderr, "%s: exit %d: %.300s\n", each.what.c_str(), run.exit_code, answer.c_str());
            if (snapshot(program_folder) != installed)
                result.leak += " folder-changed";
            // Counts direct entries of prefix/lib other than the program folder, such as a staging
            // folder or a backup left after the refusal.
            std::size_t beside = 0;
            for (auto const& entry : fs::directory_iterator(program_folder.parent_path()))
                beside += entry.path() != program_folder;
            if (beside != 0)
                result.leak += " left-beside";
            results.push_back(result);
        }
        print_row(each.what, results);
        // The size is read before the package is removed, and the notes wait until after the loop
        // so that they do not break up the table's rows.
        notes.push_back(each.what + ": package of " + std::to_string(fs::file_size(package)) + " bytes");
        fs::remove(package);
    }
    std::printf("\n");
    for (auto const& note : notes)
        std::printf("%s\n", note.c_str());
}

}
