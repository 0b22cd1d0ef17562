#pragma once

#include <string>

// The site log: "clockadmin.log" in the current folder, appended, UTF-8, one event a line that begins
// with the local time. It never holds a community: callers log addresses, objects and outcomes only.
namespace SiteLog {

inline constexpr const char *FileName = "clockadmin.log";

// Appends "YYYY-MM-DD HH:MM:SS text" as one line (line breaks inside text become blanks). Any thread.
// False when the log cannot be written; the event is then lost, and nothing else fails because of it.
bool Write(const std::string &text);

} // namespace SiteLog
