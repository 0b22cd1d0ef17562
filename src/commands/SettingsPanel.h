#pragma once

#include "commands/WriteCommand.h"

#include <string>

class CommandConsole;

// The settings panel's buttons; each sends one setting to the selected clock (1031 also to all clocks).
void SendBrightnessLevel(CommandConsole &console);      // 1020 "亮度等级"
void SendLayoutAdjustment(CommandConsole &console);     // 1024 "版面调匀"
void SendSyncPeriod(CommandConsole &console);           // 1027 "同步周期"
void SendMainServerAddress(CommandConsole &console);    // 1029 "主服务器地址"
void SendUpgradeServerAddress(CommandConsole &console); // 1033 "升级服务器地址"
void SendCountdown(CommandConsole &console);            // 1034 "倒计时"
// 1031 "备服务器地址"; an all-clocks run that Enter started asks first.
void SendBackupServerAddress(CommandConsole &console, PressKind press = PressKind::Click);
// Check box 1035 "当天", after a click has toggled it: label 1044 shows the format to type.
void ToggleSameDay(CommandConsole &console);

inline constexpr const char *SideFileName = "jkh.dll";

// The side file that the backup-server button follows each address write with: its bytes up to the
// first zero byte, at most 23. A file that exists but cannot be read counts as missing.
struct SideFile
{
    bool Exists = false;
    std::string Value;
};
SideFile ReadSideFile(const std::string &path = SideFileName);
