#include "commands/CommandButtons.h"

#include "commands/CommandConsole.h"
#include "commands/WriteRunner.h"
#include "console/MonitoringTables.h"
#include "resources/ControlIds.h"

void SendCommandButton(CommandConsole &console, int entry, PressKind press)
{
    const std::optional<WriteTargets> targets = TargetsAtThePress(console);
    if (!targets)
        return;
    CWriteRunner &writes = console.Writes();
    const int button = FirstCommandButton + entry;
    // The busy caption stays its full second even when the guard stops the command: a run without steps.
    if (!PassesSelectedClockGuard(console, *targets)) {
        writes.Start({}, button);
        return;
    }
    const std::string commandText = CommandButtonTable.CommandText[entry];
    console.ReadFields();
    if (targets->AllDevices && !ConfirmAllClocksRun(console, button, targets->AllClocks.size(), press))
        return;
    std::vector<WriteStep> steps;
    if (!targets->AllDevices) {
        steps.push_back(CommandButtonStep(*targets->Selected, 0, commandText));
    } else {
        for (int clock = 0; clock < static_cast<int>(targets->AllClocks.size()); ++clock)
            steps.push_back(CommandButtonStep(targets->AllClocks[clock], clock, commandText, LaunchSpacing));
    }
    writes.Start(std::move(steps), button);
}
