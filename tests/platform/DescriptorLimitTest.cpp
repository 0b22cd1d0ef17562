/*
 * Lowers this process's soft descriptor limit, compares Spare before and after opening
 * descriptors, then checks Raise and restores the limit.
 */
#include "platform/DescriptorLimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

TEST(DescriptorLimit, RaiseLiftsTheSoftLimitToTheHardOneAndSpareCountsWhatIsLeft)
{
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_max != RLIM_INFINITY && original.rlim_max <= 200)
        GTEST_SKIP() << "the hard limit leaves no room to lower the soft one";

    rlimit lowered = original;
    lowered.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const int spare = DescriptorLimit::Spare();
    std::vector<int> taken;
    // Ten duplicates of standard input use up ten descriptors, so Spare must fall by exactly ten.
    for (int i = 0; i < 10; ++i)
        taken.push_back(dup(0));
    EXPECT_EQ(DescriptorLimit::Spare(), spare - 10);
    EXPECT_GT(spare, 10);
    EXPECT_LT(spare, 200);
    for (int fd : taken)
        close(fd);

    DescriptorLimit::Raise();
    rlimit raised{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
    EXPECT_EQ(raised.rlim_cur, original.rlim_max);
    EXPECT_EQ(raised.rlim_max, original.rlim_max);
    // The limit belongs to the whole process, so tests run later in it would inherit the changed
    // one.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
}
