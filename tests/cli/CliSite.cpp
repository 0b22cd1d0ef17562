/*
 * Builds the site folders that the CLI tests run against, and works out in the test process what
 * the program should print or save for them. The sheet functions supply the rows that CTestSite
 * writes as workbooks. WriteConsoleRecord and ExpectedCsv load such a folder and read its clocks
 * anew through ReadAsTheConsole. The simulated clocks must therefore still be answering with the
 * same values when either is called.
 */
#include "CliSite.h"

#include "platform/TextCodec.h"
#include "site/Reading.h"
#include "site/Record.h"
#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"
#include "platform/Settings.h"
#include "site/SiteLoader.h"

#include <gtest/gtest.h>

namespace {

// A reading of the site's clocks as the console reads them, the site as loaded for it, and the record
// the console makes of them: each clock's items in catalogue order through the one-value reader, up to
// the first that gives no value.
RecordRows ReadAsTheConsole(const std::string &folder, std::shared_ptr<const Site> &site, SiteReading &reading)
{
    // LoadSettings is given no folder, so the site has to be the current directory while it loads.
    CurrentDirectory here(folder);
    const SiteLoad load = LoadSite(LoadSettings(),
                                   {.Schedule = false, .Inventory = true, .Catalogue = true, .Buttons = false});
    // An ASSERT macro returns without a value and would not compile in this function, so a failed
    // load is only recorded here.
    EXPECT_TRUE(load.Complete);
    site = load.Loaded;
    for (const InventoryClock &clock : site->DeviceInventory) {
        ClockReading found;
        for (size_t item = 0; item < site->ColumnCatalogue.size(); ++item) {
            char value[SnmpValueBufferSize] = {};
            // A failed read and an empty text count alike as no value. A clock that lacks the
            // third catalogue item ends with two Values and a FailedItem of 2, since the index
            // starts at 0.
            if (!SnmpGetValue(clock.IpText.c_str(), site->ColumnCatalogue[item].ObjectId.c_str(), value,
                              ReadAccessOf(site->Settings))
                || value[0] == '\0') {
                found.FailedItem = item;
                break;
            }
            found.Values.push_back(ClockTextToUtf8(value, site->Settings.ClockEncoding));
        }
        reading.Clocks.push_back(std::move(found));
    }
    return MakeRecord(*site, reading);
}

// CSV as a spreadsheet program reads it back: these tests' texts hold no comma, quote or line break.
std::string CsvLineOf(const std::vector<std::string> &fields)
{
    std::string line;
    // The comma goes before each field except the first, so an empty field still keeps its place:
    // a, empty, b gives "a,,b".
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + fields[i];
    return line + "\n";
}

} // namespace

XlsSheet TestCatalogue()
{
    // The 显示 column holds the texts "1.0" and "0" as well as whole numbers, so the loader meets
    // both kinds of cell. substr(1) drops the first character of what ClockOid returns.
    return {"Sheet1", {
        CatalogueHeader,
        {1, "时钟名称", ClockOid(1).substr(1), "1.0", 20},
        {2, "主服务器", ClockOid(8).substr(1), "0", 10},
        {3, "亮度等级", ClockOid(21).substr(1), 1, 8},
        {4, "同步周期", ClockOid(18).substr(1), 1, 8},
    }};
}

XlsSheet TestButtons()
{
    return {"Sheet2", {
        ButtonHeader,
        {1, "重启时钟", ClockOid(25).substr(1) + " i 1", 1},
        {2, "备用", "1", 0},
    }};
}

XlsSheet InventorySheet(const std::vector<std::string> &peers)
{
    XlsSheet sheet{"Sheet1", {InventoryHeader}};
    for (size_t i = 0; i < peers.size(); ++i) {
        // Even and odd positions get different forms: the first three peers are numbered 1100, A-1
        // and 1102.
        const std::string number = i % 2 ? "A-" + std::to_string(i) : std::to_string(1100 + i);
        sheet.Rows.push_back({static_cast<int>(i + 1), peers[i], number, "一号楼", std::to_string(i + 1) + "层",
                              "O'Brien 厅", "数显", "SW-" + std::to_string(i)});
    }
    return sheet;
}

XlsSheet ScheduleSheet(const std::vector<std::string> &times, const std::string &exportFolder)
{
    XlsSheet sheet{"Sheet2", {ScheduleHeader}};
    for (size_t i = 0; i < times.size(); ++i)
        sheet.Rows.push_back({static_cast<int>(i + 1), times[i], exportFolder});
    return sheet;
}

CTestSite::CTestSite(const XlsSheet &inventory, const XlsSheet &schedule)
{
    // Inventory and schedule share one workbook, catalogue and buttons the other. A test can call
    // WriteInventory again later to rewrite the first and leave ZZ.dat as it is.
    WriteInventory(inventory, schedule);
    WriteXls(File("ZZ.dat"), {TestCatalogue(), TestButtons()});
}

void CTestSite::WriteInventory(const XlsSheet &inventory, const XlsSheet &schedule) const
{
    WriteXls(File("基表.xls"), {inventory, schedule});
}

MixedFleet::MixedFleet()
{
    std::string withoutBrightness = StandardClockValues(3);
    // The space after the identifier keeps the search from stopping at a longer one that begins
    // with the same digits. The erased length includes the newline, so no blank line stays behind.
    const size_t line = withoutBrightness.find(ClockOid(21) + " ");
    withoutBrightness.erase(line, withoutBrightness.find('\n', line) + 1 - line);
    Peers = {Fleet.Start(StandardClockValues(0)), SimClockFleet::DeadPeer(), Fleet.Start(StandardClockValues(2)),
             Fleet.Start(withoutBrightness), SimClockFleet::DeadPeer()};
    // The two dead peers and the clock without brightness.
    UnknownClocks = 3;
}

void WriteConsoleRecord(const std::string &site, const std::string &path)
{
    std::shared_ptr<const Site> loaded;
    SiteReading reading;
    ReadAsTheConsole(site, loaded, reading);
    std::string error;
    // ASSERT_TRUE leaves only this function when it fails; the calling test goes on.
    ASSERT_TRUE(WriteRecordWorkbook(*loaded, reading, path, error)) << error;
}

std::string ExpectedCsv(const std::string &site)
{
    std::shared_ptr<const Site> loaded;
    SiteReading reading;
    // The reading fills loaded as well, and the column names below are taken from it, so this call
    // must come first.
    const RecordRows rows = ReadAsTheConsole(site, loaded, reading);
    std::string csv = CsvLineOf(RecordColumnNames(*loaded));
    for (const auto &row : rows)
        csv += CsvLineOf(row);
    return csv;
}
