#pragma once

#include <string>

// The console's settings, read from "clockadmin.ini" in the current directory.
// A missing file or key keeps the default shown here.
struct ClockAdminSettings
{
    std::string ReadCommunity = "quorna";
    std::string WriteCommunity = "vendrix";
    std::string ConfigWorkbookPassword = "tusk";
    std::string ClockEncoding = "GBK";
};

inline constexpr const char *SettingsFileName = "clockadmin.ini";

// Reads key=value lines; [sections], blank lines and lines starting with ';' or '#' are skipped.
ClockAdminSettings LoadSettings(const std::string &path = SettingsFileName);

// The settings in force for the whole process; the console loads them once at start-up.
extern ClockAdminSettings Settings;
