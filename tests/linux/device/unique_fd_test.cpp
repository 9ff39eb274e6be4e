// The descriptor owner closes once, hands over on move and lets go on release.
#include "linux/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace brinlo::linux_port {
namespace {

// F_GETFD succeeds on any open descriptor. Only EBADF counts as closed; any other failure is taken
// as open.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFdTest, ClosesWhenItGoesAway) {
    int raw = -1;
    {
        UniqueFd fd(OpenNull());
        ASSERT_TRUE(fd);
        raw = fd.get();
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueFdTest, MovesHandOverTheDescriptor) {
    UniqueFd first(OpenNull());
    const int raw = first.get();
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_EQ(second.get(), raw);

    UniqueFd third(OpenNull());
    const int replaced = third.get();
    // Move assignment closes the descriptor third held before taking over raw.
    third = std::move(second);
    EXPECT_EQ(third.get(), raw);
    EXPECT_FALSE(IsOpen(replaced));
    EXPECT_TRUE(IsOpen(raw));
}

TEST(UniqueFdTest, ReleaseKeepsItOpenAndResetCloses) {
    UniqueFd fd(OpenNull());
    // release returns the number without closing it and leaves the owner empty, holding -1.
    const int raw = fd.release();
    EXPECT_FALSE(fd);
    EXPECT_EQ(fd.get(), -1);
    EXPECT_TRUE(IsOpen(raw));
    fd.reset(raw);
    EXPECT_EQ(fd.get(), raw);
    // reset with no argument closes the held descriptor.
    fd.reset();
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_FALSE(UniqueFd().valid());
}

}  // namespace
}  // namespace brinlo::linux_port
