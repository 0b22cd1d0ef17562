/*
 * Turns a press of a settings button into writes for the console's write runner. Each sender first
 * takes the targets of the press, then reads the fields, checks the input it needs and passes its
 * steps to Writes().Start together with the site those targets came from. A failed check ends the
 * press without a write. The single-clock senders meet in SendToSelectedClock, while the
 * backup-server button builds its own list, because it can cover all clocks and add a second write
 * for each.
 */
#include "commands/SettingsPanel.h"

#include "snmpset/ArgumentLine.h"
#include "commands/CommandConsole.h"
#include "commands/WriteCommand.h"
#include "commands/WriteRunner.h"
#include "commands/ConsoleFields.h"
#include "controls/IPAddressCtrl.h"
#include "platform/Clock.h"
#include "resources/ControlIds.h"
#include "site/Site.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Reads the console's fields. A message about a field that the button does not use does not stop it;
// a field of its own that holds no number in range does (its message shown once).
bool ReadFieldsFor(CommandConsole &console, std::initializer_list<int> ownNumberFields)
{
    // The reading stops at the first bad edit, so edits after it may not have been read yet. If it
    // stops at 1021, the sync period button still reads 1026 on its own below and can send.
    const int stoppedAt = console.ReadFields();
    for (const int id : ownNumberFields) {
        // The edit that stopped the reading has already shown its message; reading it again would
        // show that message twice.
        if (id == stoppedAt || !console.ReadNumberField(id))
            return false;
    }
    return true;
}

// A one-object write to the clock picked at the press. "全部设备" does not make it go to every clock: the
// status line says so when the box is checked.
void SendToSelectedClock(CommandConsole &console, const WriteTargets &targets, int buttonId, int objectNumber,
                         const std::string &value)
{
    // Must come before Selected is dereferenced below, since a press may have no selected clock.
    if (!PassesSelectedClockGuard(console, targets))
        return;
    const QString note = targets.AllDevices ? SelectedClockOnlyNote(console.ControlText(buttonId)) : QString();
    const std::string &encoding = targets.AtThePress->Settings.ClockEncoding;
    console.Writes().Start(targets.AtThePress, {ObjectWriteStep(*targets.Selected, 0, objectNumber, value, encoding)},
                           buttonId, note);
}

// The address typed into an address control, all four parts of it. With a part blank the status line
// asks for the whole address and the focus goes to that part.
std::optional<std::string> TypedAddress(CommandConsole &console, int addressControl)
{
    CIPAddressCtrl &control = console.AddressControl(addressControl);
    std::optional<std::string> address = CompleteAddress(control);
    if (!address) {
        console.ShowStatus(IncompleteAddressMessage);
        control.FocusFirstBlankField();
    }
    return address;
}

// The path shared by the main and upgrade server buttons, which differ only in button, address
// control and object.
void SendAddress(CommandConsole &console, int buttonId, int addressControl, int objectNumber)
{
    const std::optional<WriteTargets> targets = TargetsAtThePress(console);
    if (!targets)
        return;
    // The result is ignored on purpose here: a bad number edit shows its message but does not hold
    // back an address.
    console.ReadFields();
    if (const std::optional<std::string> address = TypedAddress(console, addressControl))
        SendToSelectedClock(console, *targets, buttonId, objectNumber, *address);
}

} // namespace

void SendBrightnessLevel(CommandConsole &console)
{
    // Taken before the fields are read, so the write goes to the clock of the press even if the
    // selection changes while a message is open.
    const std::optional<WriteTargets> targets = TargetsAtThePress(console);
    if (!targets)
        return;
    if (ReadFieldsFor(console, {BrightnessLevelEdit}))
        SendToSelectedClock(console, *targets, BrightnessLevelButton, BrightnessLevelObject,
                            std::to_string(console.Fields().BrightnessLevel));
}

void SendLayoutAdjustment(CommandConsole &console)
{
    const std::optional<WriteTargets> targets = TargetsAtThePress(console);
    if (!targets)
        return;
    // Both numbers travel in one value, so one bad edit stops the whole write.
    if (!ReadFieldsFor(console, {PositionEdit, BrightnessEdit}))
        return;
    const ConsoleFields &fields = console.Fields();
    // Position 50 and brightness 30 are sent as "50 30"; the order and the single blank are part
    // of the value.
    SendToSelectedClock(console, *targets, LayoutButton, LayoutObject,
                        std::to_string(fields.Position) + " " + std::to_string(fields.Brightness));
}

void SendSyncPeriod(CommandConsole &console)
{
    const std::optional<WriteTargets> targets = TargetsAtThePress(console);
    if (!targets)
        return;
    if (ReadFieldsFor(console, {SyncPeriodEdit}))
        SendToSelectedClock(console, *targets, SyncPeriodButton, SyncPeriodObject,
                            std::to_string(console.Fields().SyncPeriod));
}

void SendMainServerAddress(CommandConsole &console)
{
    SendAddress(console, MainServerButton, MainServerAddress, MainServerObject);
}

void SendUpgradeServerAddress(CommandConsole &console)
{
    SendAddress(console, UpgradeServerButton, UpgradeServerAddress, UpgradeServerObject);
}

void SendBackupServerAddress(CommandConsole &console, PressKind press)
{
    const std::optional<WriteTargets> targets = TargetsAtThePress(console);
    if (!targets)
        return;
    console.ReadFields();
    const std::optional<std::string> address = TypedAddress(console, BackupServerAddress);
    // The address is checked first, so a blank part gets its own message and the focus. The guard
    // then has to pass before Selected is dereferenced for a single clock.
    if (!address || !PassesSelectedClockGuard(console, *targets))
        return;
    // From here on one clock and all clocks take the same path: a single selection is just a list
    // of one.
    const std::vector<WriteTarget> clocks = targets->AllDevices ? targets->AllClocks
                                                                : std::vector<WriteTarget>{*targets->Selected};
    if (targets->AllDevices && !ConfirmAllClocksRun(console, BackupServerButton, clocks.size(), press))
        return;
    // Read once, after the confirmation, so that all clocks of the run get the same content even
    // if the file changes meanwhile.
    const SideFile sideFile = ReadSideFile();
    const std::string &encoding = targets->AtThePress->Settings.ClockEncoding;
    std::vector<WriteStep> steps;
    // Keeps each clock's two writes together, address first. Two clocks with a side file give four
    // steps: address 0, file 0, address 1, file 1. Both steps of a clock carry the same index.
    for (int clock = 0; clock < static_cast<int>(clocks.size()); ++clock) {
        steps.push_back(ObjectWriteStep(clocks[clock], clock, BackupServerObject, *address, encoding, LaunchSpacing));
        // Tests existence, not content: an empty side file still adds a write, with an empty
        // value.
        if (sideFile.Exists)
            steps.push_back(
                ObjectWriteStep(clocks[clock], clock, SideFileObject, sideFile.Value, encoding, LaunchSpacing));
    }
    console.Writes().Start(targets->AtThePress, std::move(steps), BackupServerButton);
}

void SendCountdown(CommandConsole &console)
{
    const std::optional<WriteTargets> targets = TargetsAtThePress(console);
    if (!targets)
        return;
    console.ReadFields();
    // The edit and the box as they are now, even when an earlier field stopped the reading.
    const QString typed = console.ControlText(CountdownEdit);
    if (typed.isEmpty())
        return;
    QString countdown = typed;
    // Puts today's local date in front of the typed time: "19:00:00" on 2012-01-20 becomes
    // "2012-01-20 19:00:00". Without the box the text goes out as typed.
    if (console.IsChecked(SameDayBox)) {
        const std::string today = FormatLocalTime(Clock::Current().Now(), "%Y-%m-%d");
        countdown = QString::fromStdString(today) + QLatin1Char(' ') + typed;
    }
    SendToSelectedClock(console, *targets, CountdownButton, CountdownObject, countdown.toStdString());
}

void ToggleSameDay(CommandConsole &console)
{
    console.SetControlText(FormatLabel, QString::fromUtf8(console.IsChecked(SameDayBox) ? "格式:19:00:00"
                                                                                        : "格式:2012-01-20 19:00:00"));
    // Brings the stored fields in line with the box just toggled. The number edits are read too,
    // so their messages can appear here.
    console.ReadFields();
}

SideFile ReadSideFile(const std::string &path)
{
    SideFile sideFile;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return sideFile;
    // One byte more than is read, and zero-filled, so the strlen below always finds an end inside
    // the buffer.
    char buffer[24] = {};
    const size_t read = std::fread(buffer, 1, 23, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return sideFile;
    // Set only after a read without error; an empty file gets here too and counts as existing.
    sideFile.Exists = true;
    sideFile.Value.assign(buffer, read);
    // Cuts at the first zero byte and never lengthens the value. The five bytes "ab", zero, "cd"
    // leave "ab"; a 30-byte file without zeros leaves its first 23.
    sideFile.Value.resize(std::strlen(buffer));
    return sideFile;
}
