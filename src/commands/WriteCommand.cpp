/*
 * Settles where a write goes and whether it may go. TargetsAtThePress turns the highlighted row
 * into either a target or a refusal text, and PassesSelectedClockGuard shows that text only when a
 * command asks for it. Inventory entries are copied into WriteTarget values, so a later change of
 * the grid does not reach them.
 */
#include "commands/WriteCommand.h"

#include "commands/CommandConsole.h"
#include "commands/WriteRunner.h"
#include "controls/ColorListCtrl.h"
#include "controls/IPAddressCtrl.h"
#include "controls/MessageBox.h"
#include "resources/ControlIds.h"
#include "site/Site.h"

#include <array>
#include <cstdint>

#include <algorithm>
#include <string_view>

namespace {

std::string_view WithoutLeadingDots(std::string_view objectId)
{
    // Text that is empty or all dots makes find_first_not_of return npos; the cap at size() then
    // empties the view instead of cutting past its end. "..1.3" loses two characters.
    objectId.remove_prefix(std::min(objectId.find_first_not_of('.'), objectId.size()));
    return objectId;
}

WriteTarget InventoryTarget(const InventoryClock &clock)
{
    return {clock.IpText, clock.Number, clock.Location};
}

} // namespace

int HighlightedClock(const CColorListCtrl &grid, const Site &site)
{
    const int row = grid.FirstSelectedRow();
    // A row beyond the inventory counts as no highlight: with 3 clocks, row 3 gives -1. Callers
    // may therefore index DeviceInventory with any result that is not negative.
    return row >= 0 && static_cast<size_t>(row) < site.DeviceInventory.size() ? row : -1;
}

std::optional<WriteTargets> TargetsAtThePress(CommandConsole &console)
{
    if (console.Writes().IsRunning())
        return std::nullopt;
    WriteTargets targets;
    targets.AtThePress = console.CurrentSite();
    const Site *site = targets.AtThePress.get();
    const int clock = HighlightedClock(console.Grid(), *site);
    if (clock < 0)
        targets.Refusal = NoClockSelectedMessage;
    else if (site->DeviceInventory[clock].IpText.size() <= 5)
        targets.Refusal = NoClockAddressMessage;
    else
        targets.Selected = InventoryTarget(site->DeviceInventory[clock]);
    // Filled even when Selected is empty, so a refusal for the highlighted row does not keep the
    // all-clocks list from being used.
    targets.AllDevices = console.IsChecked(AllDevicesBox);
    if (targets.AllDevices) {
        for (const InventoryClock &each : site->DeviceInventory)
            targets.AllClocks.push_back(InventoryTarget(each));
    }
    return targets;
}

bool PassesSelectedClockGuard(CommandConsole &console, const WriteTargets &targets)
{
    if (!targets.Selected)
        console.ShowStatus(targets.Refusal);
    return targets.Selected.has_value();
}

std::optional<WriteTarget> HighlightedRowClock(const CColorListCtrl &grid, const Site &site)
{
    const int clock = HighlightedClock(grid, site);
    if (clock < 0)
        return std::nullopt;
    return InventoryTarget(site.DeviceInventory[static_cast<size_t>(clock)]);
}

std::optional<std::string> CompleteAddress(const CIPAddressCtrl &control)
{
    std::array<uint8_t, 4> bytes{};
    if (control.GetAddress(bytes) < 4)
        return std::nullopt;
    return DottedDecimal(bytes).toStdString();
}

bool ConfirmAllClocksRun(CommandConsole &console, int buttonId, size_t clocks, PressKind press)
{
    if (press != PressKind::EnterKey)
        return true;
    const QString caption = console.ControlText(buttonId).trimmed();
    return MessageBox::Ask(QString::fromUtf8("向全部 %1 台时钟发送 %2？").arg(clocks).arg(caption));
}

QString SelectedClockOnlyNote(const QString &caption)
{
    return QString::fromUtf8("（%1只发送到所选时钟，不受“全部设备”影响）").arg(caption.trimmed());
}

std::string CatalogueItemOf(const Site &site, const std::string &objectId)
{
    // Without this check an identifier of nothing but dots would match a catalogue item whose own
    // identifier is empty.
    if (WithoutLeadingDots(objectId).empty())
        return {};
    // The first match wins; ".1.3.6" and "1.3.6" count as the same identifier.
    for (const CatalogueItem &item : site.ColumnCatalogue)
        if (WithoutLeadingDots(item.ObjectId) == WithoutLeadingDots(objectId))
            return item.ItemName;
    return {};
}
