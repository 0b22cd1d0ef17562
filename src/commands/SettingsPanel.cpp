#include "commands/SettingsPanel.h"

#include "commands/ArgumentLine.h"
#include "commands/CommandConsole.h"
#include "commands/SnmpSetLauncher.h"
#include "commands/WriteCommand.h"
#include "console/ConsoleFields.h"
#include "controls/ColorListCtrl.h"
#include "platform/Clock.h"
#include "resources/ControlIds.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Reads the console's fields. A message about a field that the button does not use does not stop it;
// a field of its own that holds no number in range does (its message shown once).
bool ReadFieldsFor(CommandConsole &console, std::initializer_list<int> ownNumberFields)
{
    const int stoppedAt = console.ReadFields();
    for (const int id : ownNumberFields) {
        if (id == stoppedAt || !console.ReadNumberField(id))
            return false;
    }
    return true;
}

// A one-object write to the selected clock from a push button.
void SendToSelectedClock(CommandConsole &console, int buttonId, int objectNumber, const std::string &value)
{
    if (!PassesSelectedClockGuard(console))
        return;
    BusyButton busy(console, buttonId);
    LaunchSnmpSet(ObjectWriteArguments(SelectedClockAddress(console.Grid()), objectNumber, value));
}

void SendAddress(CommandConsole &console, int buttonId, int addressControl, int objectNumber)
{
    console.ReadFields();
    const std::optional<std::string> address = AddressValue(console.AddressControl(addressControl));
    if (!address)
        return;
    SendToSelectedClock(console, buttonId, objectNumber, *address);
}

} // namespace

void SendBrightnessLevel(CommandConsole &console)
{
    if (ReadFieldsFor(console, {BrightnessLevelEdit}))
        SendToSelectedClock(console, BrightnessLevelButton, BrightnessLevelObject, std::to_string(console.Fields().BrightnessLevel));
}

void SendLayoutAdjustment(CommandConsole &console)
{
    if (!ReadFieldsFor(console, {PositionEdit, BrightnessEdit}))
        return;
    const ConsoleFields &fields = console.Fields();
    SendToSelectedClock(console, LayoutButton, LayoutObject,
                        std::to_string(fields.Position) + " " + std::to_string(fields.Brightness));
}

void SendSyncPeriod(CommandConsole &console)
{
    if (ReadFieldsFor(console, {SyncPeriodEdit}))
        SendToSelectedClock(console, SyncPeriodButton, SyncPeriodObject, std::to_string(console.Fields().SyncPeriod));
}

void SendMainServerAddress(CommandConsole &console)
{
    SendAddress(console, MainServerButton, MainServerAddress, MainServerObject);
}

void SendUpgradeServerAddress(CommandConsole &console)
{
    SendAddress(console, UpgradeServerButton, UpgradeServerAddress, UpgradeServerObject);
}

void SendBackupServerAddress(CommandConsole &console)
{
    console.ReadFields();
    const std::optional<std::string> address = AddressValue(console.AddressControl(BackupServerAddress));
    if (!address || !PassesSelectedClockGuard(console))
        return;
    BusyButton busy(console, BackupServerButton);
    const SideFile sideFile = ReadSideFile();
    const std::vector<std::string> targets = console.Fields().AllDevices
        ? AllClockAddresses()
        : std::vector<std::string>{SelectedClockAddress(console.Grid())};
    for (const std::string &target : targets) {
        PauseFor(LaunchSpacing);
        LaunchSnmpSet(ObjectWriteArguments(target, BackupServerObject, *address));
        if (sideFile.Exists) {
            PauseFor(LaunchSpacing);
            LaunchSnmpSet(ObjectWriteArguments(target, SideFileObject, sideFile.Value));
        }
    }
}

void SendCountdown(CommandConsole &console)
{
    console.ReadFields();
    // The edit and the box as they are now, even when an earlier field stopped the reading.
    const QString typed = console.ControlText(CountdownEdit);
    if (typed.isEmpty() || !PassesSelectedClockGuard(console))
        return;
    QString countdown = typed;
    if (console.IsChecked(SameDayBox)) {
        const std::string today = FormatLocalTime(Clock::Current().Now(), "%Y-%m-%d");
        countdown = QString::fromStdString(today) + QLatin1Char(' ') + typed;
    }
    SendToSelectedClock(console, CountdownButton, CountdownObject, countdown.toStdString());
}

void ToggleSameDay(CommandConsole &console)
{
    console.SetControlText(FormatLabel, QString::fromUtf8(console.IsChecked(SameDayBox) ? "格式:19:00:00"
                                                                                        : "格式:2012-01-20 19:00:00"));
    console.ReadFields();
}

SideFile ReadSideFile(const std::string &path)
{
    SideFile sideFile;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return sideFile;
    char buffer[24] = {};
    const size_t read = std::fread(buffer, 1, 23, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return sideFile;
    sideFile.Exists = true;
    sideFile.Value.assign(buffer, read);
    sideFile.Value.resize(std::strlen(buffer));
    return sideFile;
}
