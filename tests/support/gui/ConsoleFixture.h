#pragma once

#include "GuiWait.h"
#include "SiteEditing.h"
#include "commands/WriteRunner.h"
#include "console/ClockAdminDlg.h"
#include "controls/ColorListCtrl.h"
#include "controls/IPAddressCtrl.h"
#include "controls/MessageBox.h"
#include "reading/GridSetUp.h"
#include "reading/ReadingController.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <string>
#include <vector>

// A console built from its dialog resource, without loading workbooks: the tests give it its site.
class ConsoleFixture
{
public:
    ConsoleFixture()
    {
        MessageBox::TakeRecorded();
        Console.ShowFields();
        Console.show();
    }

    void SetClocks(const std::vector<std::string> &addresses)
    {
        EditSite(Console, [&](Site &site) { site.DeviceInventory = NumberedClocks(addresses); });
        // The grid shows the clocks, as after start-up: writes go to the clock of a highlighted row.
        Console.Grid().DeleteAllRows();
        SetUpGrid(Console.Grid(), *Console.CurrentSite());
        Console.Reading().SetShownReading({});
    }

    void Type(int editId, const QString &text) { qobject_cast<QLineEdit *>(Console.Control(editId))->setText(text); }
    void TypeAddress(int controlId, const std::vector<QString> &fields)
    {
        auto &control = Console.AddressControl(controlId);
        control.ClearAddress();
        for (size_t i = 0; i < fields.size(); ++i)
            control.Field(static_cast<int>(i))->setText(fields[i]);
    }
    void Press(int buttonId) { qobject_cast<QAbstractButton *>(Console.Control(buttonId))->click(); }
    // Presses a write button and waits for the end of the write run it started, if any.
    void Send(int buttonId)
    {
        Press(buttonId);
        WaitForWrites();
    }
    void WaitForWrites()
    {
        WaitUntil([this] { return !Console.Writes().IsRunning(); });
    }
    void Check(int boxId, bool on) { qobject_cast<QAbstractButton *>(Console.Control(boxId))->setChecked(on); }
    // Highlights grid row `row` as the operator would; any other number leaves no row highlighted.
    void Select(int row)
    {
        CColorListCtrl &grid = Console.Grid();
        grid.SelectedRow = row;
        if (row >= 0 && row < grid.RowCount())
            grid.HighlightRow(row);
        else
            grid.clearSelection();
    }
    QString Caption(int id) const { return Console.ControlText(id); }
    // What command button 1001 + entry sends from now on.
    void SetCommand(int entry, const std::string &commandText)
    {
        EditSite(Console, [&](Site &site) { SetCommandText(site, entry, commandText); });
    }
    const Site &CurrentSite() const { return *Console.CurrentSite(); }

    // Messages are noted, not shown, for as long as the console lives.
    MessageBox::Recording Boxes;
    CClockAdminDlg Console;
};
