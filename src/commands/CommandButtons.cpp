#include "commands/CommandButtons.h"

#include "commands/CommandConsole.h"
#include "commands/WriteCommand.h"
#include "commands/WriteRunner.h"
#include "console/ConsoleFields.h"
#include "console/MonitoringTables.h"
#include "resources/ControlIds.h"

void SendCommandButton(CommandConsole &console, int entry)
{
    CWriteRunner &writes = console.Writes();
    if (writes.IsRunning())
        return;
    const int button = FirstCommandButton + entry;
    // The busy caption stays its full second even when the guard stops the command: a run without steps.
    if (!PassesSelectedClockGuard(console)) {
        writes.Start({}, button);
        return;
    }
    console.ReadFields();
    const std::string &commandText = CommandButtonTable.CommandText[entry];
    std::vector<WriteStep> steps;
    if (!console.Fields().AllDevices) {
        steps.push_back(CommandButtonStep(SelectedClockTarget(console.Grid()), 0, commandText));
    } else {
        const std::vector<WriteTarget> targets = AllClockTargets();
        for (int clock = 0; clock < static_cast<int>(targets.size()); ++clock)
            steps.push_back(CommandButtonStep(targets[clock], clock, commandText, LaunchSpacing));
    }
    writes.Start(std::move(steps), button);
}
