/*
 * Drives the updater from the feed check to the swapped program folder, against a test release
 * host and a signing key made for each test. Packages are built in memory with libarchive, signed,
 * and published together with a manifest; a fresh updater then checks the feed and installs what
 * it found. The fixture holds the temporary folder, host and key that these steps share, so a
 * package has to be published before the updater looks for it. Refusal tests compare a snapshot of
 * the installed folder, and the names beside it, before and after, because a failed update must
 * leave neither changes nor work folders. The last test takes the same path through the
 * command-line tool.
 */
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "release_host.hpp"
#include "shell/updater.hpp"
#include "support/run_command.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

namespace fs = std::filesystem;

// Used both to publish the manifest and to build the endpoint in the configuration, so the two
// cannot drift apart.
std::string const feed_path = "/desktop-releases/latest.json";

// One entry of a test package. The defaults let a table row stop early: { "x" } is an empty
// regular file.
struct Entry {
    std::string name;
    mode_t type { AE_IFREG };
    std::string content {}; // a file's bytes, or a link's target
    // A hard link keeps the type AE_IFREG, since tar has no file type for it; this flag is what
    // turns `content` from bytes into a target.
    bool hard_link { false };
};

// A gzip-compressed tar written by libarchive, so that entries a well-behaved
// tar would never write ("../x", "/x", devices) can be made.
std::string make_package(std::vector<Entry> const& entries)
{
    // The compressed package has to fit in this 1 MiB. Content may be larger than the result, as
    // the 1 MiB of zeros in the limit tests is, because it shrinks well before it lands here.
    std::vector<char> buffer(1 << 20);
    std::size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    for (auto const& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        // Names ending in "tessellarium" get the execute bit, which the install test later looks
        // for on the unpacked program.
        archive_entry_set_perm(entry, e.type == AE_IFDIR || e.name.ends_with("tessellarium") ? 0755 : 0644);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.content.c_str());
        if (e.hard_link)
            archive_entry_set_hardlink(entry, e.content.c_str());
        // The size goes into the header, so it must be set before the header is written. A hard
        // link has no bytes of its own and gets neither a size nor data.
        if (e.type == AE_IFREG && !e.hard_link)
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG && !e.hard_link)
            archive_write_data(writer, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing flushes the end of the tar and the gzip trailer into the buffer. `used` has its
    // final value only after this, so the string is made last.
    archive_write_close(writer);
    archive_write_free(writer);
    return std::string(buffer.data(), used);
}

// A gzip-compressed tar that ends after one header declaring a file of
// `size` bytes: what a bomb announces before its data.
std::string package_declaring(std::string const& name, std::uintmax_t size)
{
    // A tar header is one block of 512 bytes. Filling it with NULs first leaves the unset fields
    // empty and ends the name and number fields written below.
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    // Writes a number as width - 1 octal digits with leading zeros and leaves the field's last
    // byte alone. For example, octal(100, 8, 0644) puts "0000644" at 100 to 106, and byte 107
    // stays NUL. The size field has 11 digits, so sizes must stay below 8 GiB; 3 GiB is
    // 30000000000 and just fills it.
    auto octal = [&](std::size_t at, std::size_t width, std::uintmax_t value) {
        char digits[24];
        int length = std::snprintf(digits, sizeof digits, "%0*jo", static_cast<int>(width - 1), value);
        header.replace(at, static_cast<std::size_t>(length), digits, static_cast<std::size_t>(length));
    };
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, size);
    octal(136, 12, 0);
    header[156] = '0';
    // The literal is split so that "\0" does not take the following digits into its escape, and
    // the length 8 is given because a plain C string would end at that NUL.
    header.replace(257, 8, std::string("ustar\0" "00", 8));
    // The checksum is defined over the header with its own field read as spaces, so the spaces
    // must be in place before summing and every other field must be written by then. Afterwards
    // six digits overwrite the first six spaces and the last two remain.
    header.replace(148, 8, 8, ' ');
    unsigned sum = 0;
    for (unsigned char byte : header)
        sum += byte;
    octal(148, 7, sum);

    std::vector<char> buffer(1 << 16);
    std::size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    // The raw format passes the bytes through unchanged, so libarchive gzips the handmade header
    // without adding a tar header, padding or end blocks. The tar format would write a header of
    // its own and pack this one as a file's content.
    archive_write_set_format_raw(writer);
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_write_header(writer, entry);
    archive_write_data(writer, header.data(), header.size());
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
    return std::string(buffer.data(), used);
}

// The valid package that the tests share and extend by copying. Its 8 entries matter to the entry
// limit test. A symbolic link's target is relative to the link's own folder ("notes.txt"), while a
// hard link's target is a path from the root of the package ("resources/notes.txt").
std::vector<Entry> const new_program = {
    { "./", AE_IFDIR },
    { "./tessellarium", AE_IFREG, "program 0.1.2" },
    { "./resources/", AE_IFDIR },
    { "./resources/bin/linux-x86_64/", AE_IFDIR },
    { "./resources/notes.txt", AE_IFREG, "new notes" },
    { "./resources/current", AE_IFLNK, "notes.txt" },
    { "./resources/notes-again.txt", AE_IFREG, "resources/notes.txt", true },
    // A link may climb, as long as it stays inside the folder.
    { "./resources/bin/linux-x86_64/notes", AE_IFLNK, "../../notes.txt" },
};

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison and not as an exception.
std::string read_text(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void write_text(fs::path const& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file when the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry below a folder with its content, to tell that nothing changed.
std::map<std::string, std::string> snapshot(fs::path const& folder)
{
    std::map<std::string, std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        auto name = entry.path().lexically_relative(folder).string();
        // The link test comes first because is_regular_file() follows links: a link to a file
        // would otherwise be recorded as that file's content. Permissions are not recorded, so a
        // test that cares about them has to look separately.
        files[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
            : entry.is_regular_file()    ? read_text(entry.path())
                                         : "folder";
    }
    return files;
}

// Lists dotfiles too, which is how a work folder left beside the program is noticed. Directory
// order is unspecified, so the names are sorted to be comparable.
std::vector<std::string> names_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Gives each test an installed version 0.1.1, a release host and a signing key, with helpers to
// publish a package and to run the update.
class UpdateFlow : public ::testing::Test {
protected:
    UpdateFlow()
        : m_host(m_dir.path())
        , m_key(testing::make_signing_key(m_dir.path(), "release"))
    {
        write_text(program_folder() / "tessellarium", "program 0.1.1");
        write_text(program_folder() / "resources/notes.txt", "old notes");
    }

    // The program sits alone in its parent folder, so whatever else appears there was put there by
    // an update. The keys and the file to be signed are kept higher up, outside "prefix".
    fs::path program_folder() const { return m_dir.path() / "prefix/lib/tessellarium"; }

    // Publishes a package with its signature (the .minisig text, sent base64
    // as the configuration's form) under a newer version.
    void publish(std::string const& package, std::string const& signature, std::string const& version = "0.1.2")
    {
        // The address stays the same whatever `version` is. Only the manifest changes, which lets
        // a test offer a package signed as 0.1.2 or older under the version 9.9.9.
        m_host.serve("/tessellarium-0.1.2.tar.gz", package);
        nlohmann::json manifest {
            { "version", version },
            { "notes", "Fixes" },
            { "pub_date", "2026-12-01T00:00:00Z" },
            { "platforms",
                { { "linux-x86_64",
                    { { "url", m_host.url("/tessellarium-0.1.2.tar.gz") },
                        { "signature", testing::base64_text(signature) } } } } },
        };
        m_host.serve(feed_path, manifest.dump());
    }

    // Signed as a release signs: the comment names the product, version and platform.
    std::string signed_by(testing::SigningKey const& key, std::string const& package,
        std::string const& trusted_comment = "tessellarium 0.1.2 linux-x86_64")
    {
        // Each call overwrites the same file. That is fine because the signature is returned as
        // text and nothing reads the file afterwards.
        auto file = m_dir.path() / "signed.tar.gz";
        std::ofstream(file, std::ios::binary) << package;
        return testing::sign_file(key, file, trusted_comment);
    }

    void publish_signed(std::string const& package) { publish(package, signed_by(m_key, package)); }

    // Points an updater at the test host over HTTPS, trusting the host's own CA file. Without an
    // argument the limits are the defaults of UnpackLimits, which one test relies on.
    UpdaterConfig config(UnpackLimits const& limits = {}) const
    {
        return {
            .endpoint = m_host.url(feed_path),
            .current_version = "0.1.1",
            .install = {
                .program_folder = program_folder(),
                .executable_name = "tessellarium",
                .public_key = m_key.public_key,
                .http = { .https_only = true, .ca_file = m_host.ca_file().string() },
                .unpack_limits = limits,
            },
        };
    }

    // Checks and installs what the check found, collecting the events.
    std::expected<void, std::string> check_and_install(
        std::vector<nlohmann::json>* events = nullptr, UnpackLimits const& limits = {})
    {
        // The check and the install must use the same updater, since the `rid` passed on below
        // comes from this one's check.
        Updater updater(config(limits));
        auto found = updater.check();
        if (!found)
            return std::unexpected(found.error());
        EXPECT_TRUE(found->is_object());
        // ASSERT macros return nothing and cannot be used in a function with a result, so the
        // expectation records the failure and this return ends the call. Going on with a null
        // answer, which means no update, would throw when `rid` is read as a number.
        if (!found->is_object())
            return std::unexpected(std::string("nothing found"));
        return updater.download_and_install((*found)["rid"].get<std::int64_t>(), [&](nlohmann::json const& event) {
            if (events)
                events->push_back(event);
        });
    }

    // The order of these members matters: the host and the key are built from the folder's path,
    // so the folder must be declared first. Destruction runs backwards, so the folder outlives
    // both.
    testing::TempDir m_dir;
    testing::ReleaseHost m_host;
    testing::SigningKey m_key;
};

}

// Shows where each field of the answer comes from: `currentVersion` from the configuration,
// `version`, `date` and `body` from the manifest's `version`, `pub_date` and `notes`, and
// `rawJson` from the manifest as a whole.
TEST_F(UpdateFlow, CheckAnswersTheHandleOfThisPlatform)
{
    publish_signed(make_package(new_program));
    Updater updater(config());
    auto found = updater.check();
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ((*found)["rid"], 1);
    EXPECT_EQ((*found)["currentVersion"], "0.1.1");
    EXPECT_EQ((*found)["version"], "0.1.2");
    EXPECT_EQ((*found)["date"], "2026-12-01T00:00:00Z");
    EXPECT_EQ((*found)["body"], "Fixes");
    EXPECT_EQ((*found)["rawJson"]["platforms"]["linux-x86_64"]["url"], m_host.url("/tessellarium-0.1.2.tar.gz"));
}

TEST_F(UpdateFlow, CheckTakesNoContentAsNoUpdateAndRefusesFailures)
{
    // In `want`, nullptr stands for a successful check that answers JSON null, which is different
    // from an error. The "older" manifest names no platform and still gives null, since 0.1.0 is
    // below the configured 0.1.1.
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::expected<nlohmann::json, std::string> want;
    };
    std::vector<Case> const cases = {
        { "204", 204, "", nullptr },
        { "not found", 404, "{}", std::unexpected("the update feed answered with status 404") },
        { "server error", 503, "", std::unexpected("the update feed answered with status 503") },
        { "not a manifest", 200, "<html></html>", std::unexpected("the update feed's answer is not an update manifest") },
        { "older", 200, R"({"version":"0.1.0"})", nullptr },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.serve(feed_path, c.body, c.status);
        Updater updater(config());
        EXPECT_EQ(updater.check(), c.want);
    }
}

TEST_F(UpdateFlow, CheckReadsOnlyAnHttpsFeedWhoseCertificateIsTrusted)
{
    // The feed itself is valid, so the second refusal below can only come from the certificate.
    // The first is decided by the address alone: its error names the scheme and not a failed
    // connection.
    m_host.serve(feed_path, R"({"version":"0.1.0"})");
    auto plain = config();
    plain.endpoint = "http://127.0.0.1:1/desktop-releases/latest.json";
    EXPECT_EQ(Updater(plain).check(),
        std::unexpected("the update endpoint http://127.0.0.1:1/desktop-releases/latest.json is not an https address"));
    auto untrusted = config();
    // With no CA file the test host's certificate has nothing to vouch for it, so the request
    // fails before any answer is read.
    untrusted.install.http.ca_file.clear();
    auto refused = Updater(untrusted).check();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("network_error:error sending request")) << refused.error();
}

TEST_F(UpdateFlow, InstallSwapsInTheNewFolderAndReportsProgress)
{
    auto const package = make_package(new_program);
    publish_signed(package);
    std::vector<nlohmann::json> events;
    auto installed = check_and_install(&events);
    ASSERT_TRUE(installed) << installed.error();

    // The whole tree is compared, not just the new files, so anything kept from the old folder
    // would fail here. The hard link appears with the content of its target, and the symbolic
    // links appear with their targets unresolved.
    EXPECT_EQ(snapshot(program_folder()), (std::map<std::string, std::string> {
                                              { "tessellarium", "program 0.1.2" },
                                              { "resources", "folder" },
                                              { "resources/bin", "folder" },
                                              { "resources/bin/linux-x86_64", "folder" },
                                              { "resources/bin/linux-x86_64/notes", "-> ../../notes.txt" },
                                              { "resources/notes.txt", "new notes" },
                                              { "resources/notes-again.txt", "new notes" },
                                              { "resources/current", "-> notes.txt" },
                                          }));
    // Adding the execute bit to the permissions leaves them equal only if the bit was already set.
    EXPECT_TRUE(fs::status(program_folder() / "tessellarium").permissions() == (fs::status(program_folder() / "tessellarium").permissions() | fs::perms::owner_exec));

    // The least possible sequence is Started, one Progress and Finished. The number of chunks
    // depends on the transfer, so the loop below skips the first and last events and checks that
    // the chunk lengths add up to the package's size.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (nlohmann::json { { "event", "Started" }, { "data", { { "contentLength", package.size() } } } }));
    EXPECT_EQ(events.back(), (nlohmann::json { { "event", "Finished" } }));
    std::size_t received = 0;
    for (std::size_t index = 1; index + 1 < events.size(); ++index) {
        EXPECT_EQ(events[index]["event"], "Progress");
        received += events[index]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, package.size());

    // The replaced folder stays beside the new one until the new program
    // starts and clears it away.
    auto beside = names_in(program_folder().parent_path());
    // A dot sorts before a letter, so the work folder is at index 0 and the program's folder at
    // index 1.
    ASSERT_EQ(beside.size(), 2u);
    EXPECT_TRUE(beside[0].starts_with(".tessellarium.update-"));
    EXPECT_EQ(read_text(program_folder().parent_path() / beside[0] / "program/tessellarium"), "program 0.1.1");
    remove_update_leftovers(program_folder());
    EXPECT_EQ(names_in(program_folder().parent_path()), std::vector<std::string> { "tessellarium" });
}

TEST_F(UpdateFlow, RefusedPackagesLeaveTheInstalledFolderAsItWas)
{
    auto const other_key = testing::make_signing_key(m_dir.path(), "other");
    auto const good = make_package(new_program);
    auto flipped = good;
    // Flips one bit in the middle and keeps the length, so the package differs from the signed one
    // in content alone.
    flipped[flipped.size() / 2] ^= 1;
    auto const good_signature = signed_by(m_key, good);
    // The trusted comment is signed too: changing it must not pass.
    auto comment_changed = good_signature;
    // Both texts are 18 characters long, so only the version's last digit changes and the rest of
    // the signature file stays as signed.
    comment_changed.replace(comment_changed.find("tessellarium 0.1.2"), 18, "tessellarium 0.1.3");
    // The extra entries come after the valid ones, so a refusal can happen when part of the
    // package is already unpacked, and that part has to be cleared away too.
    auto with = [&](std::vector<Entry> extra) {
        auto entries = new_program;
        entries.insert(entries.end(), extra.begin(), extra.end());
        return make_package(entries);
    };

    struct Case {
        std::string name;
        std::string package;
        std::string signature;
        std::string error;
        std::string version { "0.1.2" };
    };
    // These packages unpack well, apart from the flipped one, so what stops them is the signature
    // or what its trusted comment says about version and platform.
    std::vector<Case> cases = {
        { "a flipped byte", flipped, good_signature, "the update package's signature does not verify" },
        { "another key's signature", good, signed_by(other_key, good), "the update package is signed with another key" },
        { "a changed trusted comment", good, comment_changed, "the update signature's trusted comment does not verify" },
        { "not a signature", good, "untrusted comment: x\nAAAA\n", "the update signature is not a minisign signature" },
        // A correctly signed older package replayed under a newer version.
        { "an older release offered as newer", good, signed_by(m_key, good, "tessellarium 0.1.1 linux-x86_64"),
            "the update package is signed as version 0.1.1, but the feed offers 9.9.9", "9.9.9" },
        { "minisign's own comment", good, signed_by(m_key, good, "timestamp:1767225600 file:package.tar.gz hashed"),
            "the update signature's trusted comment \"timestamp:1767225600 file:package.tar.gz hashed\" does not name a "
            "release of this program" },
        { "another platform's release", good, signed_by(m_key, good, "tessellarium 0.1.2 darwin-aarch64"),
            "the update package is signed for the platform darwin-aarch64, not linux-x86_64" },
    };
    // These packages are correctly signed with the release key, so it is the unpacking that has to
    // refuse them. Several depend on order: a link is judged by the entries unpacked before it,
    // and the two orders of l1 and l2 give different errors.
    for (auto const& [name, entries, error] : std::vector<std::tuple<std::string, std::vector<Entry>, std::string>> {
             { "an entry ../x", { { "../x", AE_IFREG, "outside" } }, "the update package's entry \"../x\" leaves the program's folder" },
             { "an entry inside/../../x", { { "resources/../../x", AE_IFREG, "outside" } },
                 "the update package's entry \"resources/../../x\" leaves the program's folder" },
             { "an absolute path", { { "/tmp/tess-update-escape", AE_IFREG, "outside" } },
                 "the update package's entry \"/tmp/tess-update-escape\" leaves the program's folder" },
             { "a link out of the folder", { { "resources/etc", AE_IFLNK, "/etc" } },
                 "the update package's entry \"resources/etc\" links out of the program's folder" },
             { "a relative link out of the folder", { { "resources/up", AE_IFLNK, "../../x" } },
                 "the update package's entry \"resources/up\" links out of the program's folder" },
             { "a hard link out of the folder", { { "resources/hard", AE_IFREG, "../../etc/passwd", true } },
                 "the update package's entry \"resources/hard\" links out of the program's folder" },
             // Each link reads as inside, but l1 leads through l2 to the folder's parent.
             { "a chain of links", { { "l2", AE_IFLNK, "." }, { "l1", AE_IFLNK, "l2/.." } },
                 "the update package's entry \"l1\" links through another link" },
             { "a chain of links, the later first", { { "l1", AE_IFLNK, "l2/.." }, { "l2", AE_IFLNK, "." } },
                 "the update package's entry \"l1\" links through a folder not unpacked before it" },
             { "a folder a link went through, replaced by a link",
                 { { "d/", AE_IFDIR }, { "l1", AE_IFLNK, "d/.." }, { "d", AE_IFLNK, "resources/.." } },
                 "the update package's entry \"d\" replaces an entry unpacked before it" },
             { "a FIFO", { { "resources/fifo", AE_IFIFO } }, "the update package's entry \"resources/fifo\" is neither a file, a folder nor a link" },
             { "a device", { { "resources/dev", AE_IFCHR } }, "the update package's entry \"resources/dev\" is neither a file, a folder nor a link" },
         }) {
        auto package = with(entries);
        cases.push_back({ name, package, signed_by(m_key, package), error });
    }
    auto no_program = make_package({ { "resources/notes.txt", AE_IFREG, "x" } });
    cases.push_back({ "no program", no_program, signed_by(m_key, no_program), "the update package holds no program \"tessellarium\"" });

    // Taken once for all cases, so each is compared with the folder as first installed and damage
    // cannot become the next case's starting point.
    auto const before = snapshot(program_folder());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        publish(c.package, c.signature, c.version);
        auto installed = check_and_install();
        // Must stop the test, because reading error() from a result that holds no error is
        // undefined.
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), c.error);
        EXPECT_EQ(snapshot(program_folder()), before);
        EXPECT_EQ(names_in(program_folder().parent_path()), std::vector<std::string> { "tessellarium" });
    }
    // The snapshot sees only the program's folder, so the places outside it that an escaping entry
    // could reach are looked at directly.
    EXPECT_FALSE(fs::exists("/tmp/tess-update-escape"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "prefix/x"));
}

TEST_F(UpdateFlow, PackagesPastTheUnpackLimitsAreRefusedWithNothingLeft)
{
    // A few KB of gzip used to unpack to whatever size it inflated to.
    auto with = [&](std::vector<Entry> extra) {
        auto entries = new_program;
        entries.insert(entries.end(), extra.begin(), extra.end());
        return make_package(entries);
    };
    // Together with the 8 entries of the valid program these make 28, past the limit of 20. They
    // are empty, so the byte limit plays no part.
    std::vector<Entry> many_files;
    for (int index = 0; index < 20; ++index)
        many_files.push_back({ "resources/empty-" + std::to_string(index), AE_IFREG });
    UnpackLimits const limits { .max_bytes = 64 * 1024, .max_entries = 20 };
    struct Case {
        std::string name;
        std::string package;
        std::string error;
    };
    // The first case passes the byte limit with a single file. In the second each file is 40960
    // bytes, below the limit of 65536, but together they are 81920, so the limit has to count the
    // whole package.
    Case const cases[] = {
        { "a gzip bomb", with({ { "resources/zeros", AE_IFREG, std::string(1 << 20, '\0') } }),
            "the update package unpacks to more than 65536 bytes" },
        { "many small files", with({ { "resources/a", AE_IFREG, std::string(40 * 1024, 'a') },
                                  { "resources/b", AE_IFREG, std::string(40 * 1024, 'b') } }),
            "the update package unpacks to more than 65536 bytes" },
        { "too many entries", with(many_files), "the update package has more than 20 entries" },
    };
    auto const before = snapshot(program_folder());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Shows that the limits are about the unpacked size: each download is far smaller than the
        // 64 KiB allowed.
        ASSERT_LT(c.package.size(), 16u * 1024);
        publish_signed(c.package);
        EXPECT_EQ(check_and_install(nullptr, limits), std::unexpected(c.error));
        EXPECT_EQ(snapshot(program_folder()), before);
        EXPECT_EQ(names_in(program_folder().parent_path()), std::vector<std::string> { "tessellarium" });
    }
    // The same limits must still let an ordinary package through, or the refusals above would
    // prove little.
    publish_signed(make_package(new_program));
    auto installed = check_and_install(nullptr, limits);
    EXPECT_TRUE(installed) << installed.error();
}

TEST_F(UpdateFlow, ThePackageLimitsByDefaultRefuseAFewGiB)
{
    // Regression: the default allowed 4 GiB, so 3 MB of gzip unpacked to 3.1 GiB.
    auto const before = snapshot(program_folder());
    // The value is widened before the shift because 3 << 30 does not fit an int. It gives
    // 3221225472 bytes against a limit of 1073741824. The package holds no data after its header,
    // so the declared size alone has to lead to the refusal.
    publish_signed(package_declaring("resources/zeros", std::uintmax_t(3) << 30));
    EXPECT_EQ(check_and_install(), std::unexpected(std::string("the update package unpacks to more than 1073741824 bytes")));
    EXPECT_EQ(snapshot(program_folder()), before);
    EXPECT_EQ(names_in(program_folder().parent_path()), std::vector<std::string> { "tessellarium" });
}

TEST_F(UpdateFlow, AFolderThatIsNotWritableFailsWithAText)
{
    // Permission bits do not hold back the superuser, so the install would succeed and the
    // expectation would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes everywhere";
    publish_signed(make_package(new_program));
    // The parent is what loses its write permission: creating a work folder beside the program and
    // renaming folders there both need it. Reading still works.
    fs::permissions(program_folder().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto installed = check_and_install();
    // Restored before the expectation, so that the temporary folder can be removed whatever the
    // result is.
    fs::permissions(program_folder().parent_path(), fs::perms::owner_all);
    EXPECT_EQ(installed, std::unexpected("the program's folder " + program_folder().string() + " is not writable"));
}

TEST_F(UpdateFlow, TessInvokeChecksAndInstalls)
{
    publish_signed(make_package(new_program));
    // The values are single-quoted for the shell, and so are the command names below, where a bare
    // "|" would start a pipe. The text ends with a space so that a command can be appended.
    std::string const options = std::string(TESS_INVOKE_PATH) + " --update-endpoint '" + m_host.url(feed_path)
        + "' --update-public-key '" + m_key.public_key + "' --update-ca-file '" + m_host.ca_file().string()
        + "' --install-dir '" + program_folder().string() + "' ";

    auto checked = testing::run_command(options + "'plugin:updater|check' 2>&1");
    EXPECT_EQ(checked.status, 0);
    auto metadata = nlohmann::json::parse(checked.output);
    EXPECT_EQ(metadata["version"], "0.1.2");
    EXPECT_EQ(metadata["currentVersion"], "0.1.1");

    // This is a new process, so no `rid` is carried over from the check above and none is passed.
    // The output is the events as JSON, with keys in alphabetical order ("data" before "event"),
    // followed by null as the command's result.
    auto installed = testing::run_command(options + "'plugin:updater|download_and_install' 2>&1");
    EXPECT_EQ(installed.status, 0) << installed.output;
    EXPECT_TRUE(installed.output.starts_with("{\"data\":{\"contentLength\":")) << installed.output;
    EXPECT_TRUE(installed.output.ends_with("{\"event\":\"Finished\"}\nnull\n")) << installed.output;
    EXPECT_EQ(read_text(program_folder() / "tessellarium"), "program 0.1.2");

    // No update is a success: null is printed and the status is 0. The failing feed below instead
    // gives status 1 and the error as a JSON string. Because stderr is merged into the output, the
    // exact comparisons also show that nothing else was printed.
    m_host.serve(feed_path, "", 204);
    auto nothing = testing::run_command(options + "'plugin:updater|check' 2>&1");
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.output, "null\n");

    m_host.serve(feed_path, "{}", 500);
    auto failed = testing::run_command(options + "'plugin:updater|download_and_install' 2>&1");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.output, "\"the update feed answered with status 500\"\n");
}

}
