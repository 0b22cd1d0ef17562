#include "commands/SettingsPanel.h"

#include "commands/ArgumentLine.h"
#include "commands/CommandConsole.h"
#include "commands/WriteCommand.h"
#include "commands/WriteRunner.h"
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
    console.Writes().Start({ObjectWriteStep(SelectedClockTarget(console.Grid()), 0, objectNumber, value)}, buttonId);
}

void SendAddress(CommandConsole &console, int buttonId, int addressControl, int objectNumber)
{
    if (console.Writes().IsRunning())
        return;
    console.ReadFields();
    const std::optional<std::string> address = AddressValue(console.AddressControl(addressControl));
    if (!address)
        return;
    SendToSelectedClock(console, buttonId, objectNumber, *address);
}

} // namespace

void SendBrightnessLevel(CommandConsole &console)
{
    if (!console.Writes().IsRunning() && ReadFieldsFor(console, {BrightnessLevelEdit}))
        SendToSelectedClock(console, BrightnessLevelButton, BrightnessLevelObject, std::to_string(console.Fields().BrightnessLevel));
}

void SendLayoutAdjustment(CommandConsole &console)
{
    if (console.Writes().IsRunning() || !ReadFieldsFor(console, {PositionEdit, BrightnessEdit}))
        return;
    const ConsoleFields &fields = console.Fields();
    SendToSelectedClock(console, LayoutButton, LayoutObject,
                        std::to_string(fields.Position) + " " + std::to_string(fields.Brightness));
}

void SendSyncPeriod(CommandConsole &console)
{
    if (!console.Writes().IsRunning() && ReadFieldsFor(console, {SyncPeriodEdit}))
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
    if (console.Writes().IsRunning())
        return;
    console.ReadFields();
    const std::optional<std::string> address = AddressValue(console.AddressControl(BackupServerAddress));
    if (!address || !PassesSelectedClockGuard(console))
        return;
    const SideFile sideFile = ReadSideFile();
    const std::vector<WriteTarget> targets = console.Fields().AllDevices
        ? AllClockTargets()
        : std::vector<WriteTarget>{SelectedClockTarget(console.Grid())};
    std::vector<WriteStep> steps;
    for (int clock = 0; clock < static_cast<int>(targets.size()); ++clock) {
        steps.push_back(ObjectWriteStep(targets[clock], clock, BackupServerObject, *address, LaunchSpacing));
        if (sideFile.Exists)
            steps.push_back(ObjectWriteStep(targets[clock], clock, SideFileObject, sideFile.Value, LaunchSpacing));
    }
    console.Writes().Start(std::move(steps), BackupServerButton);
}

void SendCountdown(CommandConsole &console)
{
    if (console.Writes().IsRunning())
        return;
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
