#include "commands/AddressMenu.h"

#include "commands/AddressDlg.h"
#include "snmpset/ArgumentLine.h"
#include "commands/CommandConsole.h"
#include "commands/WriteCommand.h"
#include "commands/WriteRunner.h"
#include "controls/ColorListCtrl.h"
#include "resources/ControlIds.h"
#include "site/Site.h"
#include "resources/DialogResources.h"
#include "site/Site.h"

#include <QMenu>

#include <optional>

namespace {

struct AddressCommand
{
    int Command;
    const char *Label;
    int Object;
};

constexpr AddressCommand AddressCommands[] = {
    {IpAddressCommand, "IP地址：", ClockIpAddressObject},
    {SubnetMaskCommand, "掩码：", SubnetMaskObject},
    {GatewayCommand, "网关地址：", GatewayObject},
};

std::string MenuItemText(int command)
{
    for (const MenuItemTemplate &item : AddressMenuTemplate().Items)
        if (item.Command == command)
            return item.Text;
    return {};
}

// The address command with its clock, taken before the menu or the dialog opened: a reading may empty the
// grid while either is open.
void RunAddressCommandOn(CommandConsole &console, int command, const std::shared_ptr<const Site> &site,
                         const std::optional<WriteTarget> &clock)
{
    const AddressCommand *found = nullptr;
    for (const AddressCommand &candidate : AddressCommands)
        if (candidate.Command == command)
            found = &candidate;
    if (!found || console.Writes().IsRunning())
        return;
    if (!clock) {
        console.ShowStatus(NoClockSelectedMessage);
        return;
    }
    CAddressDlg dialog(console.DialogParent());
    dialog.SetLabel(QString::fromUtf8(found->Label));
    if (dialog.exec() != QDialog::Accepted)
        return;
    WriteStep step =
        ObjectWriteStep(*clock, 0, found->Object, dialog.Result().toStdString(), site->Settings.ClockEncoding);
    step.Item = MenuItemText(command);
    console.Writes().Start(site, {step}, 0);
}

} // namespace

void ShowAddressMenu(CommandConsole &console, const QPoint &globalPosition, const ShowClockHistory &showHistory)
{
    // The row that the right click has just highlighted.
    const std::shared_ptr<const Site> site = console.CurrentSite();
    const std::optional<WriteTarget> clock = HighlightedRowClock(console.Grid(), *site);
    const MenuTemplate &menuTemplate = AddressMenuTemplate();
    QMenu menu(QString::fromUtf8(menuTemplate.PopupText), &console.Grid());
    for (const MenuItemTemplate &item : menuTemplate.Items) {
        if (item.Command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(QString::fromUtf8(item.Text));
        action->setData(item.Command);
        // One write run at a time: the address writes wait for the running one ("MAC 地址" sends nothing).
        action->setEnabled(item.Command == MacAddressCommand || !console.Writes().IsRunning());
    }
    QAction *history = nullptr;
    const int clockIndex = HighlightedClock(console.Grid(), *site);
    if (showHistory) {
        history = menu.addAction(QString::fromUtf8("历史记录"));
        history->setEnabled(clockIndex >= 0);
    }
    QAction *chosen = menu.exec(globalPosition);
    if (chosen && chosen == history)
        showHistory(clockIndex);
    else if (chosen)
        RunAddressCommandOn(console, chosen->data().toInt(), site, clock);
}

void RunAddressCommand(CommandConsole &console, int command)
{
    // The list's own selection, not the last click: the two differ after keyboard moves. The clock behind
    // the row: its inventory entry's address, number and place.
    const std::shared_ptr<const Site> site = console.CurrentSite();
    RunAddressCommandOn(console, command, site, HighlightedRowClock(console.Grid(), *site));
}
