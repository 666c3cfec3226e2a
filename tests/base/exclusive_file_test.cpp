/*
 * Checks that creating a file does not overwrite another one: a taken name gets a numbered suffix,
 * also when threads compete for it. It also checks that a file object dropped without being kept
 * leaves nothing on disk, and that a failure carries the system's error text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/exclusive_file.hpp"
#include "support/test_context.hpp"

namespace tess {

namespace {

// Sorted because a directory iterator gives its entries in no specified order.
std::vector<std::string> names_in(std::filesystem::path const& directory)
{
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

}

TEST(ExclusiveFile, SameNameTwiceKeepsBothFiles)
{
    testing::TempDir dir;
    // The second call finds the name taken and gets "-1" before the extension. The third has no
    // extension, hence no dot, so its name is still free and needs no number.
    auto first = write_new_file(dir.path(), "upload-1700000000000", "png", "first");
    auto second = write_new_file(dir.path(), "upload-1700000000000", "png", "second");
    auto third = write_new_file(dir.path(), "upload-1700000000000", "", "third");
    // Stops the test on failure, since the lines below dereference all three results.
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->filename(), "upload-1700000000000.png");
    EXPECT_EQ(second->filename(), "upload-1700000000000-1.png");
    EXPECT_EQ(third->filename(), "upload-1700000000000");
    EXPECT_EQ(testing::read_file(*first), "first");
    EXPECT_EQ(testing::read_file(*second), "second");
}

TEST(ExclusiveFile, ConcurrentCreatorsNeverShareAName)
{
    testing::TempDir dir;
    std::vector<std::thread> threads;
    for (int index = 0; index < 16; ++index) {
        // index is captured by value because the loop goes on changing it; dir may be a reference
        // because the threads are joined before it is destroyed. A failed ASSERT leaves only this
        // lambda, not the test.
        threads.emplace_back([&dir, index] {
            auto written = write_new_file(dir.path(), "merge-1", "mp4", std::to_string(index));
            ASSERT_TRUE(written) << written.error().text();
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each thread writes its own number, so 16 different contents show that no two writers shared
    // a file; an overwritten one would leave fewer.
    std::set<std::string> contents;
    for (auto const& name : names_in(dir.path()))
        contents.insert(testing::read_file(dir.path() / name));
    EXPECT_EQ(contents.size(), 16u);
}

TEST(ExclusiveFile, UnkeptFileLeavesNothing)
{
    testing::TempDir dir;
    {
        // The inner scopes destroy both file objects before the directory is listed, which is when
        // the unkept files must vanish.
        auto file = NewFile::create_exclusive(dir.path(), "generated-image-1", "png");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write("partial"));
    }
    {
        auto temporary = NewFile::create_temporary(dir.path());
        ASSERT_TRUE(temporary);
        ASSERT_TRUE(temporary->write("partial download"));
    }
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(ExclusiveFile, PlacedDownloadNeverReplacesAFile)
{
    testing::TempDir dir;
    ASSERT_TRUE(write_new_file(dir.path(), "video", "mp4", "older"));
    auto temporary = NewFile::create_temporary(dir.path());
    ASSERT_TRUE(temporary);
    ASSERT_TRUE(temporary->write("newer"));
    // Placing consumes the temporary, hence the move. The listing below shows that its temporary
    // name is gone as well.
    auto placed = std::move(*temporary).place_exclusive(dir.path(), "video", "mp4");
    ASSERT_TRUE(placed) << placed.error().text();
    EXPECT_EQ(placed->filename(), "video-1.mp4");
    EXPECT_EQ(testing::read_file(dir.path() / "video.mp4"), "older");
    EXPECT_EQ(testing::read_file(*placed), "newer");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string> { "video-1.mp4", "video.mp4" }));
}

TEST(ExclusiveFile, MissingDirectoryFailsWithTheSystemText)
{
    testing::TempDir dir;
    // A missing parent directory is reported and not created.
    auto written = write_new_file(dir.path() / "missing", "upload-1", "png", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "io_error:No such file or directory (os error 2)");
}

}
