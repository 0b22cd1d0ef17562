#include "commands/WriteCommand.h"

#include "commands/CommandConsole.h"
#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "controls/IPAddressCtrl.h"
#include "platform/Clock.h"

bool PassesSelectedClockGuard(const CColorListCtrl &grid)
{
    const int32_t row = grid.SelectedRow;
    return row >= 0 && row < DeviceInventoryCapacity && DeviceInventory.IpText[row].size() > 5;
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
    return DeviceInventory.IpText[grid.SelectedRow];
}
