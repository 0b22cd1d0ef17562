#include "CliSite.h"

#include "controls/ColorListCtrl.h"
#include "platform/TextCodec.h"
#include "snmp/GridSetUp.h"
#include "snmp/SnmpGetValue.h"
#include "platform/Settings.h"
#include "site/SiteLoader.h"

#include <gtest/gtest.h>

namespace {

// The grid of the console after a reading of the site's clocks, and the site as loaded for it.
std::unique_ptr<CColorListCtrl> ReadIntoConsoleGrid(const std::string &folder, std::shared_ptr<const Site> &site)
{
    CurrentDirectory here(folder);
    const SiteLoad load = LoadSite(Settings,
                                   {.Schedule = false, .Inventory = true, .Catalogue = true, .Buttons = false});
    EXPECT_TRUE(load.Complete);
    site = load.Loaded;
    auto grid = std::make_unique<CColorListCtrl>(20);
    SetUpGrid(*grid, *site);
    for (int clock = 0; clock < static_cast<int>(site->DeviceInventory.size()); ++clock) {
        for (int item = 0; item < static_cast<int>(site->ColumnCatalogue.size()); ++item) {
            char value[SnmpValueBufferSize] = {};
            const bool read = SnmpGetValue(site->DeviceInventory[clock].IpText.c_str(),
                                           site->ColumnCatalogue[item].ObjectId.c_str(), value)
                && value[0] != '\0';
            grid->SetItemText(clock, InventoryFieldCount + item,
                              QString::fromStdString(read ? ClockTextToUtf8(value) : std::string("未知")));
            if (!read) {
                MarkClockRow(*grid, clock, clock, static_cast<size_t>(item));
                break;
            }
        }
    }
    return grid;
}

// CSV as a spreadsheet program reads it back: these tests' texts hold no comma, quote or line break.
std::string CsvLineOf(const std::vector<std::string> &fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + fields[i];
    return line + "\n";
}

} // namespace

XlsSheet TestCatalogue()
{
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
    const size_t line = withoutBrightness.find(ClockOid(21) + " ");
    withoutBrightness.erase(line, withoutBrightness.find('\n', line) + 1 - line);
    Peers = {Fleet.Start(StandardClockValues(0)), SimClockFleet::DeadPeer(), Fleet.Start(StandardClockValues(2)),
             Fleet.Start(withoutBrightness), SimClockFleet::DeadPeer()};
    UnknownClocks = 3;
}

void WriteConsoleRecord(const std::string &site, const std::string &path)
{
    std::shared_ptr<const Site> loaded;
    const std::unique_ptr<CColorListCtrl> grid = ReadIntoConsoleGrid(site, loaded);
    std::string error;
    ASSERT_TRUE(WriteRecordWorkbook(*loaded, GridRecordTexts(*grid, *loaded), path, error)) << error;
}

std::string ExpectedCsv(const std::string &site)
{
    std::shared_ptr<const Site> loaded;
    const std::unique_ptr<CColorListCtrl> grid = ReadIntoConsoleGrid(site, loaded);
    std::string csv = CsvLineOf(RecordColumnNames(*loaded));
    for (const auto &row : GridRecordTexts(*grid, *loaded))
        csv += CsvLineOf(row);
    return csv;
}
