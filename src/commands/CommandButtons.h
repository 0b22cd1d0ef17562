#pragma once

#include "commands/WriteCommand.h"

class CommandConsole;

// Command button 1001 + entry sends its site's CommandButtonTable entry's command text to the selected clock,
// or to every clock when "全部设备" is checked; an all-clocks run that Enter started asks first.
void SendCommandButton(CommandConsole &console, int entry, PressKind press = PressKind::Click);
