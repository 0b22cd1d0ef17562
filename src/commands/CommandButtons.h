#pragma once

class CommandConsole;

// Command button 1001 + entry sends its CommandButtonTable entry's command text to the selected clock,
// or to every clock when "全部设备" is checked.
void SendCommandButton(CommandConsole &console, int entry);
