#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

#include "base/unique_fd.hpp"

namespace tess {

namespace {

bool is_open_descriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

}

// A descriptor must be closed exactly once, by its last owner: a moved-from
// owner that closed too would close a number the system may already have
// handed to another file.
TEST(UniqueFd, TheLastOwnerClosesOnce)
{
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        UniqueFd first(fd);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.is_open());
        UniqueFd third;
        third = std::move(second);
        first.reset();
        second.reset();
        EXPECT_TRUE(is_open_descriptor(fd));
        EXPECT_EQ(third.get(), fd);
    }
    EXPECT_FALSE(is_open_descriptor(fd));

    int kept = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(UniqueFd(kept).release(), kept);
    EXPECT_TRUE(is_open_descriptor(kept));
    ::close(kept);
}

}
