/*
 * Stands in for the console around a reading: a ReadingHost that hands out a real grid and keeps
 * what the reading reports. A test first fills the shared inventory and catalogue tables, then
 * calls ReadAllClocks, and afterwards compares RowTexts or the recorded status with what it
 * expects. Both fillers take TablesMutex and replace the earlier content, so one process can run
 * several readings with different tables.
 */
#pragma once

#include "GuiWait.h"
#include "SimClockFleet.h"
#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "snmp/PollWorker.h"
#include "snmp/ReadingHost.h"

#include <QString>

#include <mutex>
#include <string>
#include <vector>

// A console stand-in for reading: a real grid of capacity 20, the caption of button 1017, the status
// line's text and the reading.
class TestConsole : public ReadingHost
{
public:
    TestConsole()
        : Grid(20)
    {
        Grid.resize(900, 300);
    }
    CColorListCtrl *ReadingGrid() override { return &Grid; }
    void SetReadButtonCaption(const QString &caption) override { Caption = caption; }
    void ShowReadingStatus(const QString &text, int done, int total) override
    {
        Status = text;
        StatusTexts.push_back(text);
        // A negative total means that there is no progress to show; a total of 0 still counts as
        // progress.
        ProgressShown = total >= 0;
        Done = done;
    }
    CPollWorker &Reading() override { return Poll; }

    CColorListCtrl Grid;
    QString Caption = QString::fromUtf8("读  取");
    QString Status;
    std::vector<QString> StatusTexts;
    bool ProgressShown = false;
    int Done = 0;
    CPollWorker Poll{*this}; // last: it goes before the grid it fills
};

struct CatalogueItem
{
    std::string Name;
    std::string ObjectId;
    std::string Flag = "1.0";
    int32_t Width = 8;
};

inline void SetInventory(const std::vector<std::string> &peers)
{
    std::lock_guard lock(TablesMutex);
    // The count restarts at 0 and grows after a row's fields are set, so it doesn't cover a
    // half-filled row.
    DeviceInventory.Count = 0;
    for (size_t i = 0; i < peers.size(); ++i) {
        DeviceInventory.IpText[i] = peers[i];
        DeviceInventory.Number[i] = std::to_string(i + 1);
        DeviceInventory.Location[i] = "一号楼";
        // Floors repeat from 1 to 5: index 4 gets "5" and index 5 gets "1" again.
        DeviceInventory.Floor[i] = std::to_string(i % 5 + 1);
        DeviceInventory.Description[i] = "大厅";
        DeviceInventory.Type[i] = "数显";
        DeviceInventory.SwitchNumber[i] = "SW" + std::to_string(i);
        DeviceInventory.Count = static_cast<int32_t>(i + 1);
    }
}

inline void SetCatalogue(const std::vector<CatalogueItem> &items)
{
    std::lock_guard lock(TablesMutex);
    ColumnCatalogue.Count = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        ColumnCatalogue.ItemName[i] = items[i].Name;
        ColumnCatalogue.ObjectId[i] = items[i].ObjectId;
        ColumnCatalogue.DisplayFlag[i] = items[i].Flag;
        ColumnCatalogue.DisplayWidth[i] = items[i].Width;
        ColumnCatalogue.Count = static_cast<int32_t>(i + 1);
    }
}

// Runs one whole reading and waits for its end.
inline bool ReadAllClocks(TestConsole &console)
{
    ToggleReading(console);
    // The wait looks at IsRunning alone, so a reading that did not start also counts as ended.
    return WaitUntil([&console] { return !console.Reading().IsRunning(); });
}

inline std::vector<QString> RowTexts(const CColorListCtrl &grid, int row)
{
    std::vector<QString> texts;
    for (int column = 0; column < grid.columnCount(); ++column)
        texts.push_back(grid.GetItemText(row, column));
    return texts;
}
