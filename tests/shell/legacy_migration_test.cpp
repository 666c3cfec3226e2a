#include <gtest/gtest.h>

#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/legacy_migration.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view legacy_id = "com.example.old";

void write(fs::path const& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class LegacyMigration : public ::testing::Test {
protected:
    Result<void> migrate() const { return migrate_legacy_app_data(paths, legacy_id); }

    void write_full_legacy() const
    {
        write(legacy / "tessellarium.sqlite3", "db");
        write(legacy / "tessellarium.sqlite3-wal", "wal");
        write(legacy / "tessellarium.sqlite3-shm", "shm");
        write(legacy / "device-id.txt", "old-id");
        write(legacy / "uploads" / "a" / "b" / "x.png", "x");
        write(legacy / "video-tools" / "v.mp4", "v");
        write(legacy / "tessellarium-desktop.log", "log");
    }

    testing::TempDir root;
    fs::path current { root.path() / "app.example.new" };
    fs::path legacy { root.path() / legacy_id };
    platform::FixedPathResolver paths { current, root.path() / "resources" };
};

}

TEST_F(LegacyMigration, DoesNothingWithoutALegacyDirectory)
{
    EXPECT_TRUE(migrate());
    EXPECT_FALSE(fs::exists(current));
}

TEST_F(LegacyMigration, CopiesEverythingIntoAnEmptyCurrentDirectory)
{
    write_full_legacy();
    ::chmod((legacy / "device-id.txt").c_str(), 0640);
    ASSERT_TRUE(migrate());
    EXPECT_EQ(testing::read_file(current / "tessellarium.sqlite3"), "db");
    EXPECT_EQ(testing::read_file(current / "tessellarium.sqlite3-wal"), "wal");
    EXPECT_EQ(testing::read_file(current / "tessellarium.sqlite3-shm"), "shm");
    EXPECT_EQ(testing::read_file(current / "device-id.txt"), "old-id");
    EXPECT_EQ(testing::read_file(current / "uploads/a/b/x.png"), "x");
    EXPECT_EQ(testing::read_file(current / "video-tools/v.mp4"), "v");
    EXPECT_FALSE(fs::exists(current / "tessellarium-desktop.log"));
    EXPECT_EQ(fs::status(current / "device-id.txt").permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::exists(legacy / "device-id.txt")); // the older side is left as it was
    for (auto const& entry : fs::recursive_directory_iterator(current))
        EXPECT_EQ(entry.path().filename().string().find(".migrating"), std::string::npos) << entry.path();
}

TEST_F(LegacyMigration, RemovesCopiesAKilledMigrationLeft)
{
    // Regression: a migration killed mid-copy left ".name.migrating-<pid>" files that no later start removed.
    write_full_legacy();
    auto const gone = std::string(".migrating-999999999");
    auto const running = ".migrating-" + std::to_string(::getpid());
    fs::path const leftovers[] = { current / (".tessellarium.sqlite3" + gone), current / "uploads/a/b" / (".x.png" + gone),
        current / "video-tools" / (".v.mp4" + gone) };
    fs::path const kept[] = { current / "uploads" / (".y.png" + running), current / "uploads/.z.png.migrating-abc",
        current / "uploads/notes.migrating-12" };
    for (auto const& path : leftovers)
        write(path, "partial");
    for (auto const& path : kept)
        write(path, "kept");
    ASSERT_TRUE(migrate());
    for (auto const& path : leftovers)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (auto const& path : kept)
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(testing::read_file(current / "tessellarium.sqlite3"), "db");
}

TEST_F(LegacyMigration, MergesWithoutOverwriting)
{
    write_full_legacy();
    write(legacy / "uploads" / "both.png", "old");
    write(current / "uploads" / "both.png", "new");
    write(current / "tessellarium.sqlite3", "current-db");
    ASSERT_TRUE(migrate());
    EXPECT_EQ(testing::read_file(current / "uploads/both.png"), "new");
    EXPECT_EQ(testing::read_file(current / "uploads/a/b/x.png"), "x");
    EXPECT_EQ(testing::read_file(current / "tessellarium.sqlite3"), "current-db");
    // A write-ahead log never joins a database it does not belong to.
    EXPECT_FALSE(fs::exists(current / "tessellarium.sqlite3-wal"));
    EXPECT_FALSE(fs::exists(current / "tessellarium.sqlite3-shm"));
}

TEST_F(LegacyMigration, SkipsWhatIsNotThere)
{
    write(legacy / "uploads", "a file, not a folder");
    write(legacy / "device-id.txt", "id");
    ASSERT_TRUE(migrate());
    EXPECT_FALSE(fs::exists(current / "uploads"));
    EXPECT_EQ(testing::read_file(current / "device-id.txt"), "id");

    testing::TempDir other;
    write(other.path() / legacy_id, "the legacy path is a file");
    platform::FixedPathResolver other_paths { other.path() / "current", other.path() };
    ASSERT_TRUE(migrate_legacy_app_data(other_paths, legacy_id));
    EXPECT_TRUE(fs::is_directory(other.path() / "current"));
    for (auto const& entry : fs::directory_iterator(other.path() / "current"))
        EXPECT_EQ(entry.path().filename(), legacy_migration_marker);
}

TEST_F(LegacyMigration, StopsAtTheFirstFailure)
{
    write_full_legacy();
    write(legacy / "uploads" / "sub" / "y.png", "y");
    write(current / "uploads" / "sub", "a file where the legacy side has a folder");
    auto migrated = migrate();
    ASSERT_FALSE(migrated);
    EXPECT_EQ(migrated.error().text(), "io_error:File exists (os error 17)");
    EXPECT_EQ(testing::read_file(current / "device-id.txt"), "old-id");
    EXPECT_FALSE(fs::exists(current / "video-tools"));
    EXPECT_FALSE(fs::exists(current / legacy_migration_marker));
}

TEST_F(LegacyMigration, DoesNotBringBackWhatWasDeletedAfterASuccessfulRun)
{
    // Regression: every start used to copy removed cache files back.
    write_full_legacy();
    ASSERT_TRUE(migrate());
    fs::remove(current / "uploads/a/b/x.png");
    fs::remove(current / "device-id.txt");
    ASSERT_TRUE(migrate());
    EXPECT_FALSE(fs::exists(current / "uploads/a/b/x.png"));
    EXPECT_FALSE(fs::exists(current / "device-id.txt"));
}

TEST_F(LegacyMigration, KeepsCommittedRowsWhenTheLogCopyFails)
{
    // Regression: the database used to be copied before its write-ahead log,
    // so a failed log copy left a database that later starts never completed.
    fs::create_directories(legacy);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((legacy / "source.sqlite3").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                  "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(v); "
                  "INSERT INTO t VALUES (1), (2), (3);",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Copied while the connection is open: the rows live only in the log.
    fs::copy_file(legacy / "source.sqlite3", legacy / "tessellarium.sqlite3");
    fs::copy_file(legacy / "source.sqlite3-wal", legacy / "wal-aside");
    sqlite3_close(db);

    fs::create_directories(legacy / "tessellarium.sqlite3-wal"); // unreadable as a file: the copy fails
    auto failed = migrate();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "io_error:Is a directory (os error 21)");
    EXPECT_FALSE(fs::exists(current / "tessellarium.sqlite3"));

    fs::remove(legacy / "tessellarium.sqlite3-wal");
    fs::rename(legacy / "wal-aside", legacy / "tessellarium.sqlite3-wal");
    ASSERT_TRUE(migrate());
    ASSERT_EQ(sqlite3_open((current / "tessellarium.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 3);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

TEST_F(LegacyMigration, LeavesSpecialFilesAlone)
{
    write(legacy / "uploads" / "a.png", "a");
    ASSERT_EQ(::mkfifo((legacy / "uploads" / "pipe").c_str(), 0600), 0);
    ASSERT_TRUE(migrate()); // would block for ever if the FIFO were opened for copying
    EXPECT_EQ(testing::read_file(current / "uploads/a.png"), "a");
    EXPECT_FALSE(fs::exists(current / "uploads/pipe"));
}

}
