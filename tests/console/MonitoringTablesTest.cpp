/*
 * Fills the global monitoring tables with one entry each, resets them and checks that the counts
 * and the export folder are cleared while the command button table keeps its contents.
 */
#include "console/MonitoringTables.h"

#include <gtest/gtest.h>

TEST(MonitoringTables, ResetEmptiesCountsAndFolderButKeepsCommandButtons)
{
    ColumnCatalogue.ItemName[0] = "时间";
    ColumnCatalogue.Count = 1;
    DeviceInventory.IpText[0] = "127.0.0.1:1161";
    DeviceInventory.Count = 1;
    ScheduleTable.TimeText[0] = "083000";
    ScheduleTable.Count = 1;
    ScheduleTable.ExportFolder = "/srv/records";
    // Index 3 has no count beside it, so the reset can be checked on the stored texts themselves.
    CommandButtonTable.Caption[3] = "重启";
    CommandButtonTable.CommandText[3] = "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1";

    ResetMonitoringTables();

    EXPECT_EQ(ColumnCatalogue.Count, 0);
    EXPECT_EQ(DeviceInventory.Count, 0);
    EXPECT_EQ(ScheduleTable.Count, 0);
    EXPECT_TRUE(ScheduleTable.ExportFolder.empty());
    EXPECT_EQ(CommandButtonTable.Caption[3], "重启");
    EXPECT_EQ(CommandButtonTable.CommandText[3], "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1");
}
