#include "TestSupport.h"
#include "platform/Settings.h"

#include <fstream>
#include <gtest/gtest.h>

TEST(Settings, MissingFileGivesEveryDefault)
{
    TemporaryFolder folder;
    const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
    EXPECT_EQ(settings.ReadCommunity, "quorna");
    EXPECT_EQ(settings.WriteCommunity, "vendrix");
    EXPECT_EQ(settings.ConfigWorkbookPassword, "tusk");
    EXPECT_EQ(settings.ClockEncoding, "GBK");
}

TEST(Settings, FileOverridesOnlyTheKeysItHolds)
{
    TemporaryFolder folder;
    std::ofstream(folder.File("clockadmin.ini")) << "; site settings\n"
                                                   "[General]\n"
                                                   "ReadCommunity = lobby \r\n"
                                                   "# WriteCommunity=ignored\n"
                                                   "UnknownKey=1\n"
                                                   "not a key line\n"
                                                   "ClockEncoding=GB18030\n";
    const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
    EXPECT_EQ(settings.ReadCommunity, "lobby");
    EXPECT_EQ(settings.WriteCommunity, "vendrix");
    EXPECT_EQ(settings.ConfigWorkbookPassword, "tusk");
    EXPECT_EQ(settings.ClockEncoding, "GB18030");
}

TEST(Settings, ValueMayContainEqualsSignsAndBeEmpty)
{
    TemporaryFolder folder;
    std::ofstream(folder.File("clockadmin.ini")) << "WriteCommunity=a=b\nConfigWorkbookPassword=\n";
    const ClockAdminSettings settings = LoadSettings(folder.File("clockadmin.ini"));
    EXPECT_EQ(settings.WriteCommunity, "a=b");
    EXPECT_EQ(settings.ConfigWorkbookPassword, "");
}
