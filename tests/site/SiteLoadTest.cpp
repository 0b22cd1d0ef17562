/*
 * Runs LoadSite with a temporary folder as the current directory, so that the workbooks a test
 * writes there, or their absence, decide the result. One test loads from an empty folder with an
 * earlier site at hand, the other from workbooks with faulty alarm rules. Both look at the
 * Complete flag first and then at the tables of the loaded site.
 */
#include "TestSupport.h"
#include "XlsFixtures.h"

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
    // The first three buttons stay blank, so the checks below also show that the caption keeps its
    // position at index 3.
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

TEST(SiteLoad, ACatalogueRuleThatIsNoRuleIsAProblemOfAnOtherwiseCompleteLoad)
{
    TemporaryFolder folder;
    CurrentDirectory inFolder(folder.Path());
    WriteInventoryWorkbook({"127.0.0.1:1161", "127.0.0.1:1162"});
    // The first rule is well formed; "1.." lacks its upper limit and "时差±" its seconds, so two
    // problems are expected, in the order of the rows.
    WriteXls(folder.File("ZZ.dat"), {
        {"Sheet1", {
            {"序号", "项目", "oid全", "显示", "显示宽度", "告警条件"},
            {1, "同步状态", "1.3.6.1.4.1.12.807.3.1.1.2.20.0", "1.0", 10, "=已同步|同步中"},
            {2, "亮度等级", "1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 10, "1.."},
            {3, "时钟时间", "1.3.6.1.4.1.12.807.3.1.1.2.19.0", "1.0", 10, "时差±"},
        }},
        {"Sheet2", {{"序号", "项目", "OID", "显示"}, {1, "重启", "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1", 1}}},
    });

    const SiteLoad load = LoadSite(ClockAdminSettings());

    // A rule that cannot be read is reported in Problems but does not make the load incomplete.
    EXPECT_TRUE(load.Complete);
    EXPECT_EQ(load.Problems, (std::vector<std::string>{
        "ZZ.dat 中“亮度等级”的告警条件“1..”无法识别：范围缺少上限（如 1..20）",
        "ZZ.dat 中“时钟时间”的告警条件“时差±”无法识别：时差缺少秒数（如 时差±2）",
    }));
    const Site &site = *load.Loaded;
    EXPECT_EQ(site.DeviceInventory.size(), 2u);
    // The items with unreadable rules stay in the catalogue, merely without a Rule. The assertion
    // stops the test before the indexing below if a row is missing.
    ASSERT_EQ(site.ColumnCatalogue.size(), 3u);
    EXPECT_TRUE(site.ColumnCatalogue[0].Rule);
    EXPECT_FALSE(site.ColumnCatalogue[1].Rule);
    EXPECT_FALSE(site.ColumnCatalogue[2].Rule);
    EXPECT_EQ(site.CommandButtonTable.size(), 1u);
}
