#include "commands/WriteCommand.h"

#include "commands/CommandConsole.h"
#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "controls/IPAddressCtrl.h"
#include "platform/Clock.h"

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

BusyButton::BusyButton(CommandConsole &console, int buttonId)
    : m_console(console)
    , m_buttonId(buttonId)
    , m_caption(console.ControlText(buttonId))
{
    m_console.SetControlText(m_buttonId, BusyCaption);
}

BusyButton::~BusyButton()
{
    PauseFor(BusyAfterLastLaunch);
    m_console.SetControlText(m_buttonId, m_caption);
}

void PauseFor(std::chrono::milliseconds duration)
{
    Clock::Current().Sleep(duration);
}

std::vector<std::string> AllClockAddresses()
{
    std::vector<std::string> addresses;
    for (int clock = 0; clock < DeviceInventory.Count; ++clock)
        addresses.push_back(DeviceInventory.IpText[clock]);
    return addresses;
}

std::string SelectedClockAddress(const CColorListCtrl &grid)
{
    return DeviceInventory.IpText[HighlightedClock(grid)];
}
