#include "TestSupport.h"

#include "site/SiteLoader.h"

#include <gtest/gtest.h>

TEST(SiteLoad, StartsWithEmptyTablesAndFolderButKeepsTheEarlierCommandButtons)
{
    // No workbook at all: every loader fails, and what the new site holds is what a load starts with.
    TemporaryFolder folder;
    CurrentDirectory inFolder(folder.Path());
    Site earlier;
    earlier.ColumnCatalogue.push_back({"时间", ".1.3.6.1.4.1.12.807.3.1.1.2.1.0", "1.0", 10});
    earlier.DeviceInventory.push_back({"127.0.0.1:1161", "1", "", "", "", "", ""});
    earlier.ScheduleTable.TimeText = {"083000"};
    earlier.ScheduleTable.ExportFolder = "/srv/records";
    earlier.CommandButtonTable.resize(4);
    earlier.CommandButtonTable[3] = {"重启", "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1"};

    const SiteLoad load = LoadSite(ClockAdminSettings(), {}, &earlier);

    EXPECT_FALSE(load.Complete);
    const Site &site = *load.Loaded;
    EXPECT_TRUE(site.ColumnCatalogue.empty());
    EXPECT_TRUE(site.DeviceInventory.empty());
    EXPECT_TRUE(site.ScheduleTable.TimeText.empty());
    EXPECT_TRUE(site.ScheduleTable.ExportFolder.empty());
    ASSERT_EQ(site.CommandButtonTable.size(), 4u);
    EXPECT_EQ(site.CommandButtonTable[3].Caption, "重启");
    EXPECT_EQ(site.CommandButtonTable[3].CommandText, "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1");
}
