/*
 * Lets a reading run in a test with a real grid and controller, but without the console itself.
 * TestConsole is the host handed to the controller: it supplies the grid and the site, and keeps
 * reported captions and progress in public fields for the test to look at. A test fills the site
 * with SetInventory and SetCatalogue, then calls ReadAllClocks and compares the cells from
 * RowTexts.
 */
#pragma once

#include "GuiWait.h"
#include "SimClockFleet.h"
#include "SiteEditing.h"
#include "controls/ColorListCtrl.h"
#include "reading/ReadingController.h"
#include "reading/ReadingHost.h"

#include <QString>

#include <memory>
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
        // A negative total means a text without progress; a total of 0 still counts as progress.
        ProgressShown = total >= 0;
        Done = done;
    }
    CReadingController &Reading() override { return Poll; }
    std::shared_ptr<const Site> CurrentSite() const override { return TestSite; }
    // Swaps the pointer only, so whoever still holds the earlier site keeps it unchanged.
    void ReplaceSite(std::shared_ptr<const Site> site) { TestSite = std::move(site); }

    std::shared_ptr<const Site> TestSite = std::make_shared<const Site>();
    CColorListCtrl Grid;
    QString Caption = QString::fromUtf8("读  取");
    QString Status;
    std::vector<QString> StatusTexts;
    bool ProgressShown = false;
    int Done = 0;
    CReadingController Poll{*this}; // last: it goes before the grid it fills
};

struct CatalogueRow
{
    std::string Name;
    std::string ObjectId;
    std::string Flag = "1.0";
    int32_t Width = 8;
};

// The console's site gets clocks at these peers (the console or TestConsole).
template <class Console> void SetInventory(Console &console, const std::vector<std::string> &peers)
{
    EditSite(console, [&](Site &site) {
        site.DeviceInventory.clear();
        // The sixth peer (i = 5) gets number 6, floor 5 % 5 + 1 = 1 and switch SW5.
        for (size_t i = 0; i < peers.size(); ++i)
            site.DeviceInventory.push_back({peers[i], std::to_string(i + 1), "一号楼", std::to_string(i % 5 + 1),
                                            "大厅", "数显", "SW" + std::to_string(i)});
    });
}

template <class Console> void SetCatalogue(Console &console, const std::vector<CatalogueRow> &items)
{
    EditSite(console, [&](Site &site) {
        site.ColumnCatalogue.clear();
        for (const CatalogueRow &item : items)
            site.ColumnCatalogue.push_back({item.Name, item.ObjectId, item.Flag, item.Width});
    });
}

// Runs one whole reading and waits for its end.
inline bool ReadAllClocks(TestConsole &console)
{
    ToggleReading(console);
    // False when the reading still runs after WaitUntil's default of 30 seconds.
    return WaitUntil([&console] { return !console.Reading().IsRunning(); });
}

inline std::vector<QString> RowTexts(const CColorListCtrl &grid, int row)
{
    std::vector<QString> texts;
    for (int column = 0; column < grid.columnCount(); ++column)
        texts.push_back(grid.GetItemText(row, column));
    return texts;
}
