#include "FixedClock.h"
#include "TestSupport.h"
#include "platform/SiteLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(SiteLog, AppendsOneLinePerEventWithTheLocalTimeFirst)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    FixedClock clock(LocalTime(2026, 3, 4, 5, 6, 7));
    ASSERT_TRUE(SiteLog::Write("定时保存记录 /site/20260304050607.xls"));
    clock.Moment += std::chrono::seconds(61);
    ASSERT_TRUE(SiteLog::Write("two\nlines\r"));
    EXPECT_EQ(FileText(folder.File(SiteLog::FileName)),
              "2026-03-04 05:06:07 定时保存记录 /site/20260304050607.xls\n"
              "2026-03-04 05:07:08 two lines \n");
}

TEST(SiteLog, AFolderThatCannotBeWrittenLosesTheEventOnly)
{
    TemporaryFolder folder;
    ASSERT_EQ(mkdir(folder.File(SiteLog::FileName).c_str(), 0700), 0); // a folder where the log should be
    CurrentDirectory here(folder.Path());
    EXPECT_FALSE(SiteLog::Write("lost"));
}
