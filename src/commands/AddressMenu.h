#pragma once

#include <QPoint>

#include <functional>

class CommandConsole;

// Opens the history of the site's clock with this inventory index.
using ShowClockHistory = std::function<void(int clock)>;

// Menu 129's popup "功能", shown for the console's grid at a screen position; a chosen item runs its
// command. With showHistory, "历史记录" ends the menu: it shows the highlighted row's clock's history (and
// waits for a row to be highlighted).
void ShowAddressMenu(CommandConsole &console, const QPoint &globalPosition, const ShowClockHistory &showHistory = {});

// Commands 32771 "IP  地址", 32772 "子网掩码" and 32774 "网关地址": ask for an address in the dialog
// "参数" and write it to the clock of the grid's highlighted row. 32773 "MAC 地址" does nothing.
void RunAddressCommand(CommandConsole &console, int command);
