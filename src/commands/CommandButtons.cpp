#include "commands/CommandButtons.h"

#include "commands/CommandConsole.h"
#include "commands/WriteRunner.h"
#include "resources/ControlIds.h"
#include "site/Site.h"

static_assert(FirstCommandButton == FirstCommandButtonId && CommandButtonCount == CommandButtonCapacity,
              "the console's command buttons are the site's command button entries");

void SendCommandButton(CommandConsole &console, int entry, PressKind press)
{
    const std::optional<WriteTargets> targets = TargetsAtThePress(console);
    if (!targets)
        return;
    CWriteRunner &writes = console.Writes();
    const int button = FirstCommandButton + entry;
    // The busy caption stays its full second even when the guard stops the command: a run without steps.
    if (!PassesSelectedClockGuard(console, *targets)) {
        writes.Start(targets->AtThePress, {}, button);
        return;
    }
    // Read at each press, so that a reload takes effect at the next one. An entry that no load has
    // filled sends an empty command.
    const std::vector<CommandButtonEntry> &buttons = targets->AtThePress->CommandButtonTable;
    const std::string commandText = static_cast<size_t>(entry) < buttons.size() ? buttons[entry].CommandText
                                                                                : std::string();
    console.ReadFields();
    if (targets->AllDevices && !ConfirmAllClocksRun(console, button, targets->AllClocks.size(), press))
        return;
    const std::string &encoding = targets->AtThePress->Settings.ClockEncoding;
    std::vector<WriteStep> steps;
    if (!targets->AllDevices) {
        steps.push_back(CommandButtonStep(*targets->Selected, 0, commandText, encoding));
    } else {
        for (int clock = 0; clock < static_cast<int>(targets->AllClocks.size()); ++clock)
            steps.push_back(CommandButtonStep(targets->AllClocks[clock], clock, commandText, encoding, LaunchSpacing));
    }
    writes.Start(targets->AtThePress, std::move(steps), button);
}
