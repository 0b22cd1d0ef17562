/*
 * Builds a console dialog for a test and drives it by control id, through the same widgets an
 * operator uses. The monitoring tables and the message recording outlive the object, so
 * construction resets the tables and turns recording on, and destruction turns it off.
 */
#pragma once

#include "console/ClockAdminDlg.h"
#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "controls/IPAddressCtrl.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <string>
#include <vector>

// A console built from its dialog resource, without loading workbooks: the tests fill the tables.
class ConsoleFixture
{
public:
    ConsoleFixture()
    {
        MessageBox::SetRecording(true);
        MessageBox::TakeRecorded();
        ResetMonitoringTables();
        // Console was constructed before this body ran, so its fields are shown again after the
        // reset.
        Console.ShowFields();
        Console.show();
    }
    ~ConsoleFixture() { MessageBox::SetRecording(false); }

    void SetClocks(const std::vector<std::string> &addresses)
    {
        // Count grows only after an entry is filled, so it never covers a half-written one; two
        // addresses get the numbers "1" and "2".
        DeviceInventory.Count = 0;
        for (size_t i = 0; i < addresses.size(); ++i) {
            DeviceInventory.IpText[i] = addresses[i];
            DeviceInventory.Number[i] = std::to_string(i + 1);
            DeviceInventory.Count = static_cast<int32_t>(i + 1);
        }
    }

    void Type(int editId, const QString &text) { qobject_cast<QLineEdit *>(Console.Control(editId))->setText(text); }
    void TypeAddress(int controlId, const std::vector<QString> &fields)
    {
        auto &control = Console.AddressControl(controlId);
        control.ClearAddress();
        for (size_t i = 0; i < fields.size(); ++i)
            control.Field(static_cast<int>(i))->setText(fields[i]);
    }
    // A disabled button ignores click(), so the press then has no effect.
    void Press(int buttonId) { qobject_cast<QAbstractButton *>(Console.Control(buttonId))->click(); }
    void Check(int boxId, bool on) { qobject_cast<QAbstractButton *>(Console.Control(boxId))->setChecked(on); }
    void Select(int row) { Console.Grid().SelectedRow = row; }
    QString Caption(int id) const { return Console.ControlText(id); }

    CClockAdminDlg Console;
};
