#include "commands/CommandButtons.h"

#include "commands/ArgumentLine.h"
#include "commands/CommandConsole.h"
#include "commands/SnmpSetLauncher.h"
#include "commands/WriteCommand.h"
#include "console/ConsoleFields.h"
#include "console/MonitoringTables.h"
#include "resources/ControlIds.h"

void SendCommandButton(CommandConsole &console, int entry)
{
    // The busy caption comes first and stays its full second even when the guard stops the command.
    BusyButton busy(console, FirstCommandButton + entry);
    if (!PassesSelectedClockGuard(console))
        return;
    console.ReadFields();
    const std::string &commandText = CommandButtonTable.CommandText[entry];
    if (!console.Fields().AllDevices) {
        LaunchSnmpSet(CommandButtonArguments(SelectedClockAddress(console.Grid()), commandText));
        return;
    }
    for (const std::string &address : AllClockAddresses()) {
        PauseFor(LaunchSpacing);
        LaunchSnmpSet(CommandButtonArguments(address, commandText));
    }
}
