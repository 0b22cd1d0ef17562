/*
 * Writes small .xls workbooks into the test's folder, runs the loaders on them, and compares the
 * filled tables and the recorded messages with what the cells should give. The column catalogue
 * and the command buttons come from Sheet1 and Sheet2 of ZZ.dat, the clock inventory and the
 * schedule from Sheet1 and Sheet2 of 基表.xls. A workbook has to be written before its loader is
 * called. A loader returns 1 or 0 and leaves its failure text in Messages, which TakeRecorded
 * hands over and empties, so a test that loads twice takes the messages in between.
 */
#include "TestSupport.h"
#include "SheetReadTest.h"
#include "XlsFixtures.h"

#include "site/Site.h"
#include "workbook/driver/InstalledDrivers.h"
#include "site/ReadWorkbookSheet.h"
#include "site/WorkbookLoaders.h"
#include "workbook/driver/Recordset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>

namespace {

using namespace std::string_literals;

// The tables of a site, filled by the four loaders with the site's settings; Messages gets their failures.
class SiteTablesTest : public SheetReadTest, protected Site
{
protected:
    // The :: in these wrappers is needed: inside the class the plain name finds the member itself,
    // which takes no arguments. The password is read from Settings at the time of the call, so a
    // test can change it just before loading.
    int LoadColumnCatalogue()
    {
        return ::LoadColumnCatalogue(ColumnCatalogue, Settings.ConfigWorkbookPassword, Messages);
    }
    int LoadCommandButtons() { return ::LoadCommandButtons(CommandButtonTable, Messages); }
    int LoadDeviceInventory() { return ::LoadDeviceInventory(DeviceInventory, Messages); }
    int LoadSchedule() { return ::LoadSchedule(ScheduleTable, Messages); }
};

// Gives the size as an int, so that it compares with plain int literals in EXPECT_EQ without
// mixing signed and unsigned values.
template <class Table> int Count(const Table &table)
{
    return static_cast<int>(table.size());
}

// Each command button's caption and whether the console disables it.
std::vector<std::pair<std::string, bool>> ButtonLooks(const std::vector<CommandButtonEntry> &buttons)
{
    std::vector<std::pair<std::string, bool>> looks;
    for (const CommandButtonEntry &button : buttons)
        looks.emplace_back(button.Caption, button.IsDisabled());
    return looks;
}

// The loaders find columns by these names, not by position; other tests here move, add or drop
// columns. Position still matters to a test that changes a cell of a built sheet: index 5 of a
// catalogue row is 显示宽度.
const XlsRow CatalogueHeader = {"备注", "序号", "项目", "oid全", "显示", "显示宽度"};
const XlsRow ButtonHeader = {"序号", "项目", "OID", "显示"};
const XlsRow InventoryHeader = {"序号", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"};
const XlsRow ScheduleHeader = {"序号", "时间", "路径"};

// Builds buttons with sort keys 1 to rows. Row 3, for example, has the caption 按钮3 and a command
// that ends in "i 3", long enough for the button to stay enabled.
XlsSheet ButtonSheet(int rows)
{
    XlsSheet sheet{"Sheet2", {ButtonHeader}};
    for (int i = 1; i <= rows; ++i)
        sheet.Rows.push_back({i, "按钮" + std::to_string(i), "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i " + std::to_string(i), 1});
    return sheet;
}

// Rows[0] is the header, so Rows[n] is the item with sort key n. Row 3 becomes 项目3 with an
// identifier that ends in .3.0, which lets a test tell from an item which row it came from.
XlsSheet CatalogueSheet(int rows)
{
    XlsSheet sheet{"Sheet1", {CatalogueHeader}};
    for (int i = 1; i <= rows; ++i)
        sheet.Rows.push_back({"", i, "项目" + std::to_string(i), "1.3.6.1.4.1.12.807.3.1.1.2." + std::to_string(i) + ".0", 1, 10});
    return sheet;
}

// The last two digits of the time run from 10 to 59, so the text has six digits for any row: row 1
// gives 080011, row 49 gives 080059 and row 50 gives 080010. Times therefore repeat after 50 rows,
// while the folder ends in the row's own number and tells which row was read.
XlsSheet ScheduleSheet(int rows)
{
    XlsSheet sheet{"Sheet2", {ScheduleHeader}};
    for (int i = 1; i <= rows; ++i)
        sheet.Rows.push_back({i, "0800" + std::to_string(10 + i % 50), "/srv/记录/" + std::to_string(i)});
    return sheet;
}

using Loaders = SiteTablesTest;

// The rows stand in the order 4, 1, 3, 2, 5 and must come out as 1 to 5. The cells also mix types.
// A number 1 in 显示 is stored as "1.0", while the texts "1" and "1.00" stay as written. The width
// 12.5 is cut to 12, the text "  8 " is read as 8 and an empty width gives 0. The numeric
// identifier 1.3 becomes ".1.3".
TEST_F(Loaders, CatalogueStoresItemsInSortKeyOrder)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {
        {"Sheet1", {
            CatalogueHeader,
            {"", 4, "亮度", "1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1", 300},
            {"", 1, "时间", "1.3.6.1.4.1.12.807.3.1.1.2.1.0", 1, 12},
            {"", 3, "主服务器", "1.3.6.1.4.1.12.807.3.1.1.2.8.0", "1.00", 12.5},
            {"", 2, "版本", "", "1.0", nullptr},
            {"", 5, "周期", 1.3, nullptr, "  8 "},
        }},
        ButtonSheet(1),
    }));
    EXPECT_EQ(LoadColumnCatalogue(), 1);
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
    ASSERT_EQ(Count(ColumnCatalogue), 5);
    const std::vector<std::tuple<std::string, std::string, std::string, int32_t>> expected = {
        {"时间", ".1.3.6.1.4.1.12.807.3.1.1.2.1.0", "1.0", 12},
        {"版本", ".", "1.0", 0},
        {"主服务器", ".1.3.6.1.4.1.12.807.3.1.1.2.8.0", "1.00", 12},
        {"亮度", ".1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1", 300},
        {"周期", ".1.3", "", 8},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ColumnCatalogue[i].ItemName, std::get<0>(expected[i])) << i;
        EXPECT_EQ(ColumnCatalogue[i].ObjectId, std::get<1>(expected[i])) << i;
        EXPECT_EQ(ColumnCatalogue[i].DisplayFlag, std::get<2>(expected[i])) << i;
        EXPECT_EQ(ColumnCatalogue[i].DisplayWidth, std::get<3>(expected[i])) << i;
    }
}

// Leading dots are reduced to one, and one is added where there is none: "1.3" and "..1.3" would
// both be stored as ".1.3". An empty cell therefore gives "." and not an empty text.
TEST_F(Loaders, CatalogueIdentifierGetsExactlyOneLeadingDot)
{
    const struct
    {
        const char *Cell;
        const char *Stored;
    } cases[] = {
        {"1.3.6.1.4.1.12.807.3.1.1.2.21.0", ".1.3.6.1.4.1.12.807.3.1.1.2.21.0"},
        {".1.3.6.1.4.1.12.807.3.1.1.2.21.0", ".1.3.6.1.4.1.12.807.3.1.1.2.21.0"},
        {"..1.3.6.1.4.1.12.807.3.1.1.2.8.0", ".1.3.6.1.4.1.12.807.3.1.1.2.8.0"},
        {"", "."},
        {".", "."},
    };
    XlsSheet sheet{"Sheet1", {CatalogueHeader}};
    // The sort key i + 1 keeps the loaded order equal to the order of the cases, so that index i
    // means the same case in both when they are compared below.
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        sheet.Rows.push_back({"", i + 1, "项目" + std::to_string(i), cases[i].Cell, 1, 10});
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {sheet, ButtonSheet(1)}));
    EXPECT_EQ(LoadColumnCatalogue(), 1);
    ASSERT_EQ(Count(ColumnCatalogue), static_cast<int32_t>(std::size(cases)));
    for (int i = 0; i < Count(ColumnCatalogue); ++i)
        EXPECT_EQ(ColumnCatalogue[i].ObjectId, cases[i].Stored) << cases[i].Cell;
}

TEST_F(Loaders, CatalogueWidthThatIsNotANumberEndsTheLoadKeepingEarlierItems)
{
    XlsSheet sheet = CatalogueSheet(5);
    // Row 3 of the sheet is item 3, because the header is row 0; items 1 and 2 come before it and
    // items 4 and 5 are never reached.
    sheet.Rows[3][5] = "abc"; // the item with 序号 3
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {sheet, ButtonSheet(1)}));
    // An earlier load's items go once the query has opened; the failing row leaves no half item.
    ColumnCatalogue.assign(3, CatalogueItem{"旧的", ".", "1.0", 10});
    // The result tells whether the load went through, not how many items it stored: it is 0 here
    // although two items are in the table.
    EXPECT_EQ(LoadColumnCatalogue(), 0);
    EXPECT_EQ(Count(ColumnCatalogue), 2);
    EXPECT_EQ(ColumnCatalogue[0].ItemName, "项目1");
    EXPECT_EQ(ColumnCatalogue[1].ItemName, "项目2");
    const QStringList messages = Messages.TakeRecorded();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toStdString(),
              "数据库错误: 工作簿“ZZ.dat”中第 3 条记录的字段“显示宽度”的值“abc”不能转换为 32 位整数");
}

// The sheet has five rows more than the table takes. Reaching the capacity is not a failure: the
// load returns 1 and records no message, so a caller can learn of it only from the table's size.
// The last name expected, 项目3000, also fixes the capacity at 3000.
TEST_F(Loaders, CatalogueStopsAtTheTablesCapacity)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {CatalogueSheet(ColumnCatalogueCapacity + 5), ButtonSheet(1)}));
    EXPECT_EQ(LoadColumnCatalogue(), 1);
    EXPECT_EQ(Count(ColumnCatalogue), ColumnCatalogueCapacity);
    EXPECT_EQ(ColumnCatalogue[ColumnCatalogueCapacity - 1].ItemName, "项目3000");
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
}

TEST_F(Loaders, CatalogueUsesThePasswordSettingAndStillReadsAnUnprotectedWorkbook)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {CatalogueSheet(2), ButtonSheet(1)}));
    const std::string saved = Settings.ConfigWorkbookPassword;
    // The quote, the semicolon and the DBQ= key would change which file is opened if the password
    // were read as further connection settings. Two items loaded means that the workbook opened
    // was still ZZ.dat.
    Settings.ConfigWorkbookPassword = "o'; DBQ=/etc/passwd";
    EXPECT_EQ(LoadColumnCatalogue(), 1);
    Settings.ConfigWorkbookPassword = saved;
    EXPECT_EQ(Count(ColumnCatalogue), 2);
}

// The five rows cover the three forms of rule, then an empty cell and a cell of blanks. The last
// two both mean that the item has no rule, and neither records a message.
TEST_F(Loaders, CatalogueRuleColumnGivesItemsTheirRulesWhereverItStands)
{
    // The rule column between the others, its cells empty, blank, or holding each form of rule.
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {
        {"Sheet1", {
            {"序号", "项目", "告警条件", "oid全", "显示", "显示宽度"},
            {1, "同步状态", "=已同步|同步中", "1.3.6.1.4.1.12.807.3.1.1.2.20.0", "1.0", 10},
            {2, "亮度等级", " 1..20 ", "1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 10},
            {3, "时钟时间", "时差±2", "1.3.6.1.4.1.12.807.3.1.1.2.19.0", "1.0", 10},
            {4, "主服务器", nullptr, "1.3.6.1.4.1.12.807.3.1.1.2.8.0", "1.0", 10},
            {5, "同步周期", "   ", "1.3.6.1.4.1.12.807.3.1.1.2.18.0", "1.0", 10},
        }},
        ButtonSheet(1),
    }));
    EXPECT_EQ(LoadColumnCatalogue(), 1);
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
    ASSERT_EQ(Count(ColumnCatalogue), 5);
    EXPECT_EQ(ColumnCatalogue[0].ObjectId, ".1.3.6.1.4.1.12.807.3.1.1.2.20.0");
    // This has to be an ASSERT, because the lines after it look inside Rule, which may be empty.
    // The same holds for the other two items that have a rule.
    ASSERT_TRUE(ColumnCatalogue[0].Rule);
    EXPECT_EQ(ColumnCatalogue[0].Rule->What, HealthRule::Kind::OneOf);
    // The leading = marks a list of accepted texts and is not part of them; the list is split at
    // |, so "=已同步|同步中" gives two texts.
    EXPECT_EQ(ColumnCatalogue[0].Rule->Texts, (std::vector<std::string>{"已同步", "同步中"}));
    ASSERT_TRUE(ColumnCatalogue[1].Rule);
    EXPECT_EQ(ColumnCatalogue[1].Rule->Text, " 1..20 "); // as the cell holds it
    EXPECT_EQ(ColumnCatalogue[1].Rule->What, HealthRule::Kind::Range);
    ASSERT_TRUE(ColumnCatalogue[2].Rule);
    EXPECT_EQ(ColumnCatalogue[2].Rule->What, HealthRule::Kind::ClockOffset);
    // The number after ± is taken as seconds, so "时差±2" allows an offset of 2.0.
    EXPECT_EQ(ColumnCatalogue[2].Rule->OffsetLimitSeconds, 2.0);
    EXPECT_FALSE(ColumnCatalogue[3].Rule);
    EXPECT_FALSE(ColumnCatalogue[4].Rule);
}

// A rule that cannot be understood costs the item its rule but not its place in the table: items 1
// and 2 are loaded without one, and the load goes on to item 3. What ends it is the fourth row,
// whose width 宽 is no number.
TEST_F(Loaders, CatalogueRuleThatIsNoRuleIsShownAndItsItemLoadsWithoutOne)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {
        {"Sheet1", {
            {"序号", "项目", "oid全", "显示", "显示宽度", "告警条件"},
            {1, "亮度等级", "1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 10, "1.."},
            {2, "同步周期", "1.3.6.1.4.1.12.807.3.1.1.2.18.0", "1.0", 10, 5}, // a number cell reads "5.0"
            {3, "同步状态", "1.3.6.1.4.1.12.807.3.1.1.2.20.0", "1.0", 10, "=已同步"},
            {4, "版本", "1.3.6.1.4.1.12.807.3.1.1.2.1.0", "1.0", "宽", "=无法载入的行"},
        }},
        ButtonSheet(1),
    }));
    // The failing row's rule is never looked at: the row is not loaded.
    EXPECT_EQ(LoadColumnCatalogue(), 0);
    ASSERT_EQ(Count(ColumnCatalogue), 3);
    EXPECT_FALSE(ColumnCatalogue[0].Rule);
    EXPECT_FALSE(ColumnCatalogue[1].Rule);
    ASSERT_TRUE(ColumnCatalogue[2].Rule);
    EXPECT_EQ(ColumnCatalogue[2].Rule->Texts, std::vector<std::string>{"已同步"});
    // The messages come in row order. Those for the rules name the item and quote the cell's text,
    // and the one for the failing row comes last, since nothing is read after it.
    EXPECT_EQ(Messages.TakeRecorded(), (QStringList{
        "ZZ.dat 中“亮度等级”的告警条件“1..”无法识别：范围缺少上限（如 1..20）",
        "ZZ.dat 中“同步周期”的告警条件“5.0”无法识别：应为 =文字|文字、下限..上限 或 时差±秒数",
        "数据库错误: 工作簿“ZZ.dat”中第 4 条记录的字段“显示宽度”的值“宽”不能转换为 32 位整数",
    }));
}

// The rule column is optional and the other columns are not. The second workbook replaces the
// first under the same name and lacks 显示宽度, so the three items still counted after the second load
// are those of the first.
TEST_F(Loaders, CatalogueWithoutTheRuleColumnHasNoRulesAndStillNeedsItsFourColumns)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {CatalogueSheet(3), ButtonSheet(1)}));
    EXPECT_EQ(LoadColumnCatalogue(), 1);
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
    ASSERT_EQ(Count(ColumnCatalogue), 3);
    for (const CatalogueItem &item : ColumnCatalogue)
        EXPECT_FALSE(item.Rule) << item.ItemName;

    // The rule column does not stand in for a column that the catalogue must have.
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {
        {"Sheet1", {{"序号", "项目", "oid全", "显示", "告警条件"}, {1, "亮度等级", "1.3.6.1", "1.0", "1..20"}}},
        ButtonSheet(1),
    }));
    EXPECT_EQ(LoadColumnCatalogue(), 0);
    EXPECT_EQ(Count(ColumnCatalogue), 3); // a query that does not open leaves the table as it was
    EXPECT_EQ(Messages.TakeRecorded(), QStringList{"数据库错误: 工作簿“ZZ.dat”中没有列“显示宽度”"});
}

TEST_F(Loaders, ButtonsAreLabelledAndShortCommandsDisabled)
{
    // The loader meets a table that already holds four buttons, of which the sheet describes
    // three. Only the fourth is given old texts, to show that entries past the sheet's last row
    // are neither removed nor cleared. The catalogue differs here: its loader drops the earlier
    // items once its query has opened.
    CommandButtonTable.resize(4);
    CommandButtonTable[3].Caption = "旧按钮";
    CommandButtonTable[3].CommandText = "1.3.6.1.4.1.12.807.3.1.1.2.26.0 i 0";
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {CatalogueSheet(1), {"Sheet2", {
        ButtonHeader,
        {3, "单字", "x", nullptr},
        {1, "重启", "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1", 1},
        {2, "空命令", nullptr, 0},
    }}}));
    EXPECT_EQ(LoadCommandButtons(), 1);
    // The sheet's three rows give buttons 1001 to 1003 their captions and disable the two whose command is
    // too short; button 1004 keeps what it had.
    EXPECT_EQ(ButtonLooks(CommandButtonTable),
              (std::vector<std::pair<std::string, bool>>{
                  {"重启", false}, {"空命令", true}, {"单字", true}, {"旧按钮", false}}));
    EXPECT_EQ(CommandButtonTable[0].Caption, "重启");
    EXPECT_EQ(CommandButtonTable[0].CommandText, "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1");
    EXPECT_EQ(CommandButtonTable[1].CommandText, "");
    EXPECT_EQ(CommandButtonTable[2].CommandText, "x");
    EXPECT_EQ(CommandButtonTable[3].Caption, "旧按钮");
    EXPECT_EQ(CommandButtonTable[3].CommandText, "1.3.6.1.4.1.12.807.3.1.1.2.26.0 i 0");
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
}

// The shortest command that leaves a button enabled is two bytes, counted in UTF-8. "ab" just
// reaches that, and the single character 开 passes with three bytes, although it would fail if
// characters were counted. The number 7 passes because it is read as the three-byte text "7.0".
TEST_F(Loaders, ButtonCommandOfTwoBytesOrOneChineseCharacterStaysEnabled)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {CatalogueSheet(1), {"Sheet2", {
        ButtonHeader, {1, "a", "ab", 1}, {2, "b", "开", 1}, {3, "c", 7, 1},
    }}}));
    EXPECT_EQ(LoadCommandButtons(), 1);
    EXPECT_EQ(ButtonLooks(CommandButtonTable),
              (std::vector<std::pair<std::string, bool>>{{"a", false}, {"b", false}, {"c", false}}));
    EXPECT_EQ(CommandButtonTable[2].CommandText, "7.0");
}

// Rows 11 and 12 are passed over without a failure: the load returns 1, and the table ends with
// 按钮10.
TEST_F(Loaders, OnlyTheFirstTenButtonRowsAreRead)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {CatalogueSheet(1), ButtonSheet(12)}));
    EXPECT_EQ(LoadCommandButtons(), 1);
    ASSERT_EQ(Count(CommandButtonTable), 10);
    EXPECT_EQ(ButtonLooks(CommandButtonTable).back(), (std::pair<std::string, bool>{"按钮10", false}));
    EXPECT_EQ(CommandButtonTable[9].Caption, "按钮10");
}

// The sheet has a usable caption and command, yet nothing is loaded: a missing column fails the
// query as it opens, before the first row is read.
TEST_F(Loaders, ButtonSheetWithoutDisplayColumnFailsAsAWhole)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {CatalogueSheet(1), {"Sheet2", {
        {"序号", "项目", "OID"}, {1, "重启", "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1"},
    }}}));
    EXPECT_EQ(LoadCommandButtons(), 0);
    EXPECT_TRUE(CommandButtonTable.empty());
    EXPECT_EQ(Messages.TakeRecorded(), QStringList{"数据库错误: 工作簿“ZZ.dat”中没有列“显示”"});
}

// An inventory sheet of the clocks with sort keys 1 to count, in shuffled rows.
XlsSheet ShuffledInventorySheet(int count)
{
    XlsSheet sheet{"Sheet1", {InventoryHeader}};
    std::vector<int> keys(count);
    for (int i = 0; i < count; ++i)
        keys[i] = i + 1;
    // The fixed seed makes the shuffled order the same on each run with the same standard library,
    // so a failure can be repeated.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    for (int key : keys)
        sheet.Rows.push_back({key, "10.1." + std::to_string(key / 256) + "." + std::to_string(key % 256), key,
                              "A座" + std::to_string(key), "3楼", "大厅时钟", "NTP-9", "SW" + std::to_string(key % 7)});
    return sheet;
}

TEST_F(Loaders, InventoryTakesEveryClockInSortKeyOrder)
{
    XlsSheet sheet = ShuffledInventorySheet(1200);
    // Added after the shuffle with the highest key, this clock must come out last. Its address is
    // not a valid one and five of its cells are empty, and neither stops the load or records a
    // message.
    sheet.Rows.push_back({1201, "999.1.2.3", "编号", nullptr, nullptr, nullptr, nullptr, nullptr});
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {sheet, ScheduleSheet(1)}));

    EXPECT_EQ(LoadDeviceInventory(), 1);
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
    ASSERT_EQ(Count(DeviceInventory), 1201);
    for (int n : {0, 255, 499, 500, 1199}) {
        const int key = n + 1;
        EXPECT_EQ(DeviceInventory[n].IpText, "10.1." + std::to_string(key / 256) + "." + std::to_string(key % 256));
        // The number was written as a numeric cell and is read with a decimal part, key 256 as
        // "256.0". The address was written as text and comes back unchanged.
        EXPECT_EQ(DeviceInventory[n].Number, std::to_string(key) + ".0");
        EXPECT_EQ(DeviceInventory[n].Location, "A座" + std::to_string(key));
        EXPECT_EQ(DeviceInventory[n].Floor, "3楼");
        EXPECT_EQ(DeviceInventory[n].Description, "大厅时钟");
        EXPECT_EQ(DeviceInventory[n].Type, "NTP-9");
        EXPECT_EQ(DeviceInventory[n].SwitchNumber, "SW" + std::to_string(key % 7));
    }
    EXPECT_EQ(DeviceInventory[1200].IpText, "999.1.2.3");
}

// An .xls sheet holds 65 536 rows, so no inventory workbook has more clocks than a record sheet; the
// loader's bound is passed in smaller here to show what it does past it.
TEST_F(Loaders, InventoryPastTheRecordSheetsBoundKeepsTheFirstClocksAndSaysSo)
{
    // The number in the message is the bound passed in, not a fixed text, which is why the smaller
    // bound of 10 below appears in its message too.
    EXPECT_EQ(InventoryBoundMessage(RecordSheetClockCapacity),
              "基表.xls 的时钟超过 65535 台，记录表只能容纳 65535 台，其余的没有载入");
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {ShuffledInventorySheet(12), ScheduleSheet(1)}));

    // Twelve clocks with a bound of twelve fill it without passing it, so nothing is recorded. A
    // message needs at least one clock more than the bound, as in the next call with a bound of
    // ten. Both calls return 1: leaving clocks out is reported but does not count as a failure.
    EXPECT_EQ(::LoadDeviceInventory(DeviceInventory, Messages, 12), 1);
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty()); // as many clocks as the bound
    EXPECT_EQ(Count(DeviceInventory), 12);

    EXPECT_EQ(::LoadDeviceInventory(DeviceInventory, Messages, 10), 1);
    EXPECT_EQ(Messages.TakeRecorded(),
              QStringList{"基表.xls 的时钟超过 10 台，记录表只能容纳 10 台，其余的没有载入"});
    ASSERT_EQ(Count(DeviceInventory), 10);
    // The rows are shuffled in the sheet, so finding clocks 1 to 10 here shows that the bound is
    // applied after sorting. Applied to the rows as they stand, it would keep an arbitrary ten.
    EXPECT_EQ(DeviceInventory[0].Location, "A座1");
    EXPECT_EQ(DeviceInventory[9].Location, "A座10");
}

// The loader does not check that an address has a usable form. Code that uses IpText must expect
// any text there, and an empty text for an empty cell.
TEST_F(Loaders, InventoryLoadsAnyAddressTextUnchangedAndEmptyCellsAsEmpty)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {{"Sheet1", {
        InventoryHeader, {1, "999.1.2.3", "编号", nullptr, nullptr, nullptr, nullptr, nullptr},
    }}, ScheduleSheet(1)}));
    EXPECT_EQ(LoadDeviceInventory(), 1);
    ASSERT_EQ(Count(DeviceInventory), 1);
    EXPECT_EQ(DeviceInventory[0].IpText, "999.1.2.3");
    EXPECT_EQ(DeviceInventory[0].SwitchNumber, "");
}

TEST_F(Loaders, ScheduleFolderComesFromTheLastRowRead)
{
    XlsSheet sheet = ScheduleSheet(12);
    // Starting at begin() + 1 leaves the header in place and turns round only the data rows. Key 1
    // now stands twelfth, yet its time 080011 must come first in the table.
    std::reverse(sheet.Rows.begin() + 1, sheet.Rows.end());
    // Key 13 is the highest and therefore the last row read, so its folder is the one that
    // remains. Its time is a number instead of a text, which is how 08:30:00 comes to be read as
    // "83000.0".
    sheet.Rows.push_back({13, 83000, "/srv/记录/13"});
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {{"Sheet1", {InventoryHeader}}, sheet}));
    EXPECT_EQ(LoadSchedule(), 1);
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
    ASSERT_EQ(Count(ScheduleTable.TimeText), 13);
    EXPECT_EQ(ScheduleTable.TimeText[0], "080011");
    EXPECT_EQ(ScheduleTable.TimeText[11], "080022");
    EXPECT_EQ(ScheduleTable.TimeText[12], "83000.0"); // a numeric cell loses the leading zero
    EXPECT_EQ(ScheduleTable.ExportFolder, "/srv/记录/13");
}

TEST_F(Loaders, ScheduleWhoseLastFolderIsEmptyLeavesTheFolderEmpty)
{
    XlsSheet sheet = ScheduleSheet(3);
    // Rows[3] is the last of the three data rows. Rows 1 and 2 do name folders, but the last row
    // decides even when its cell is empty, so the loader does not fall back to an earlier one.
    sheet.Rows[3][2] = nullptr;
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {{"Sheet1", {InventoryHeader}}, sheet}));
    EXPECT_EQ(LoadSchedule(), 1);
    EXPECT_EQ(Count(ScheduleTable.TimeText), 3);
    EXPECT_EQ(ScheduleTable.ExportFolder, "");
}

TEST_F(Loaders, ScheduleWithoutRowsKeepsTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {{"Sheet1", {InventoryHeader}}, {"Sheet2", {ScheduleHeader}}}));
    // The old times and the old folder are set so that the two can be told apart after the load.
    // The times are emptied for the new sheet, while the folder changes only when a row is read;
    // with no rows the earlier one stays.
    ScheduleTable.TimeText.resize(4);
    ScheduleTable.ExportFolder = "/srv/之前";
    EXPECT_EQ(LoadSchedule(), 1);
    EXPECT_EQ(Count(ScheduleTable.TimeText), 0);
    EXPECT_EQ(ScheduleTable.ExportFolder, "/srv/之前");
    EXPECT_EQ(LoadDeviceInventory(), 1);
    EXPECT_EQ(Count(DeviceInventory), 0);
}

// The folder comes from row 500, the last one read, and not from row 501, the last one in the
// sheet. As with the catalogue, reaching the limit still returns 1.
TEST_F(Loaders, ScheduleStopsAt500Rows)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {{"Sheet1", {InventoryHeader}}, ScheduleSheet(501)}));
    EXPECT_EQ(LoadSchedule(), 1);
    EXPECT_EQ(Count(ScheduleTable.TimeText), 500);
    EXPECT_EQ(ScheduleTable.ExportFolder, "/srv/记录/500");
}

// On Linux ru_maxrss is in kilobytes and is the highest value the process has reached so far. It
// never goes down, so the difference between two calls shows only growth beyond the earlier peak.
// For that reason the test prints it and expects nothing of it.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One workbook for the size test. Fill gives rows, columns and the value that each cell repeats,
// so {40, 15, text} is 600 cells. Damaged tells which outcome is expected.
struct SizeCase
{
    const char *Name;
    XlsFill Fill; // below the inventory's header row
    bool Damaged;
};

// Small files all. One text of 8000 Chinese characters (24 000 bytes in UTF-8; FreeXL reads no text
// that spans more than two records of the shared string table) in 12 000 cells, some 290 MB of text
// once read, and 602 400 numbers pass the reader's limits; 600 such texts (14 MB) stay within them.
const SizeCase SizeCases[] = {
    {"SharedLongText", {120, 100, Repeated("宽", 8000)}, true},
    {"ManyCells", {2400, 251, 1}, true},
    {"LongTextsWithinTheLimits", {40, 15, Repeated("窄", 8000)}, false},
};

class WorkbookSize : public SiteTablesTest, public testing::WithParamInterface<SizeCase>
{
};

// GoogleTest finds this through the type's namespace and uses it to show the parameter. It prints
// the name in place of the struct's contents.
void PrintTo(const SizeCase &c, std::ostream *out)
{
    *out << c.Name;
}

TEST_P(WorkbookSize, BeyondTheReadersLimitsIsCalledDamaged)
{
    const SizeCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {{"Sheet1", {InventoryHeader}, c.Fill}, ScheduleSheet(1)}));
    // Taken after the workbook has been written, so that the memory used to build it is already
    // part of the first figure.
    const long before = PeakKilobytes();

    EXPECT_EQ(LoadDeviceInventory(), c.Damaged ? 0 : 1);
    const QStringList messages = Messages.TakeRecorded();
    // A workbook past the limits is reported as damaged, with the limit named in the same message.
    // The texts are cut to 300 characters when shown, as a message may be long.
    if (c.Damaged) {
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("数据库错误: 工作簿“基表.xls”已损坏")) << messages[0].left(300).toStdString();
        EXPECT_TRUE(messages[0].contains("超出读取上限")) << messages[0].left(300).toStdString();
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').left(300).toStdString();
        EXPECT_EQ(Count(DeviceInventory), 40);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 24 000 bytes
        // each.
        EXPECT_TRUE(DeviceInventory[39].IpText == std::get<std::string>(c.Fill.Value.Value()));
    }
    std::printf("%s: workbook of %zu bytes; peak resident size of the test process %ld KB before the read, "
                "%ld KB after\n",
                c.Name, ReadBytes(File("基表.xls")).size(), before, PeakKilobytes());
}

// The case name becomes part of the test's name. GoogleTest needs such names to be unique and free
// of spaces and punctuation, so a new SizeCase has to keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(Workbooks, WorkbookSize, testing::ValuesIn(SizeCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Sets the row count that the DIMENSIONS record of the workbook's sheet-th worksheet claims (BIFF8:
// record 0x0200 of 14 bytes; the row past the last one is the second 32-bit field).
std::string WithClaimedRows(std::string bytes, int sheet, uint32_t rows)
{
    // The length 4 is given because the bytes contain zeros, at which a plain literal would end.
    // Numbers in the file are stored low byte first: 0x0200 is 00 02 and the length 14 is 0e 00.
    const std::string dimensions("\x00\x02\x0e\x00", 4);
    size_t at = std::string::npos;
    for (int found = 0; found <= sheet; ++found) {
        // Each search starts one byte after the last find, so sheet 0 stops at the first record
        // and sheet 2 at the third. With too few records the result is an empty string, which the
        // caller must check.
        at = bytes.find(dimensions, at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos)
            return {};
    }
    // The field starts at offset 8: four bytes of record head, then the first 32-bit field. It is
    // written low byte first, so 70000 (0x11170) becomes 70 11 01 00.
    for (int byte = 0; byte < 4; ++byte)
        bytes[at + 8 + byte] = static_cast<char>(rows >> (8 * byte) & 0xFF);
    return bytes;
}

TEST_F(Loaders, AnExtraSheetBeyondTheReadersLimitsOrDamagedStopsNoLoader)
{
    const XlsSheet huge{"Sheet3", {{"序号"}}, {1000, 251, 1}}; // 251 000 cells
    const XlsSheet small{"Sheet3", {{"序号"}, {1}}};
    const XlsSheet inventory{"Sheet1",
                             {InventoryHeader, {1, "127.0.0.10", "1101", "一号楼", "1", "大厅", "数显", "SW1"}}};
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged Sheet3" : "huge Sheet3");
        // Both rounds run in one fixture. Assigning a new Site drops the tables of the round
        // before, so that the counts at the end can only come from this round's loads.
        static_cast<Site &>(*this) = Site();
        WriteXls(File("基表.xls"), {inventory, ScheduleSheet(2), damaged ? small : huge});
        WriteXls(File("ZZ.dat"), {CatalogueSheet(3), ButtonSheet(2), damaged ? small : huge});
        if (damaged) {
            // A sheet of more rows than a workbook can have: the reader calls that sheet damaged.
            for (const char *name : {"基表.xls", "ZZ.dat"}) {
                // Sheets are counted from 0, so 2 is Sheet3. The claimed 70 000 rows are more than
                // the 65 536 an .xls sheet can have.
                const std::string patched = WithClaimedRows(ReadBytes(File(name)), 2, 70000);
                ASSERT_FALSE(patched.empty());
                WriteBytes(File(name), patched);
            }
            // Reads Sheet3 directly to prove that the changed bytes do make it unreadable. Without
            // this the loaders below could succeed simply because the change had no effect.
            EXPECT_EQ(ReadWorkbookSheet(
                          {"基表.xls", ReadForm, {}, "SELECT 序号 FROM [Sheet3$]"}, std::nullopt, [](CRecordset &) {},
                          nullptr, Messages),
                      0);
            const QStringList messages = Messages.TakeRecorded();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("数据库错误: 工作簿“基表.xls”已损坏")) << messages[0].toStdString();
        }
        // None of the four loaders asks for Sheet3, so its size or damage must not reach them; a
        // limit or a check applied to the whole workbook would fail here.
        EXPECT_EQ(LoadSchedule(), 1);
        EXPECT_EQ(LoadDeviceInventory(), 1);
        EXPECT_EQ(LoadColumnCatalogue(), 1);
        EXPECT_EQ(LoadCommandButtons(), 1);
        EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
        EXPECT_EQ(Count(DeviceInventory), 1);
        EXPECT_EQ(Count(ScheduleTable.TimeText), 2);
        EXPECT_EQ(Count(ColumnCatalogue), 3);
        EXPECT_EQ(Count(CommandButtonTable), 2);
    }
}

TEST_F(Loaders, EveryLoaderReportsAMissingDriver)
{
    // The driver list is a run of names, each closed by a zero byte, with one more zero at the
    // end. The s suffix keeps both zeros in the string; without it the text would end at the
    // first. No workbook is written in this test, yet the message is about the driver, so the
    // driver is checked before the file is looked for.
    InstalledDrivers::SetListForTesting("SQL Server\0\0"s);
    EXPECT_EQ(LoadSchedule(), 0);
    EXPECT_EQ(LoadDeviceInventory(), 0);
    EXPECT_EQ(LoadColumnCatalogue(), 0);
    EXPECT_EQ(LoadCommandButtons(), 0);
    EXPECT_EQ(Messages.TakeRecorded(), QStringList(4, "没有安装Excel驱动!"));
}

// The messages follow the order of the calls: two for 基表.xls, then two for ZZ.dat. A missing file
// is recorded once by each loader that needs it.
TEST_F(Loaders, EveryLoaderReportsAMissingWorkbook)
{
    EXPECT_EQ(LoadSchedule(), 0);
    EXPECT_EQ(LoadDeviceInventory(), 0);
    EXPECT_EQ(LoadColumnCatalogue(), 0);
    EXPECT_EQ(LoadCommandButtons(), 0);
    EXPECT_EQ(Messages.TakeRecorded(), (QStringList{
        "数据库错误: 找不到工作簿文件“基表.xls”", "数据库错误: 找不到工作簿文件“基表.xls”",
        "数据库错误: 找不到工作簿文件“ZZ.dat”", "数据库错误: 找不到工作簿文件“ZZ.dat”"}));
}

} // namespace
