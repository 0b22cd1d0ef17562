#include "commands/WriteCommand.h"

#include "commands/CommandConsole.h"
#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "controls/IPAddressCtrl.h"

#include <algorithm>
#include <string_view>

namespace {

std::string_view WithoutLeadingDots(std::string_view objectId)
{
    objectId.remove_prefix(std::min(objectId.find_first_not_of('.'), objectId.size()));
    return objectId;
}

WriteTarget InventoryTarget(int index)
{
    return {DeviceInventory.IpText[index], DeviceInventory.Number[index], DeviceInventory.Location[index]};
}

} // namespace

int HighlightedClock(const CColorListCtrl &grid)
{
    const int row = grid.FirstSelectedRow();
    return row >= 0 && row < DeviceInventory.Count ? row : -1;
}

bool PassesSelectedClockGuard(CommandConsole &console)
{
    const int clock = HighlightedClock(console.Grid());
    if (clock < 0) {
        console.ShowStatus(NoClockSelectedMessage);
        return false;
    }
    if (DeviceInventory.IpText[clock].size() <= 5) {
        console.ShowStatus(NoClockAddressMessage);
        return false;
    }
    return true;
}

std::optional<std::string> AddressValue(const CIPAddressCtrl &control)
{
    std::array<uint8_t, 4> bytes{};
    if (control.GetAddress(bytes) == 0)
        return std::nullopt;
    return DottedDecimal(bytes).toStdString();
}

std::vector<WriteTarget> AllClockTargets()
{
    std::vector<WriteTarget> targets;
    for (int clock = 0; clock < DeviceInventory.Count; ++clock)
        targets.push_back(InventoryTarget(clock));
    return targets;
}

WriteTarget SelectedClockTarget(const CColorListCtrl &grid)
{
    return InventoryTarget(HighlightedClock(grid));
}

std::string CatalogueItemOf(const std::string &objectId)
{
    if (WithoutLeadingDots(objectId).empty())
        return {};
    for (int item = 0; item < ColumnCatalogue.Count; ++item)
        if (WithoutLeadingDots(ColumnCatalogue.ObjectId[item]) == WithoutLeadingDots(objectId))
            return ColumnCatalogue.ItemName[item];
    return {};
}
