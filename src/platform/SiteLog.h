#pragma once

#include <cstdint>
#include <string>

// The site log: "clockadmin.log" in the current folder, appended, UTF-8, one event a line that begins
// with the local time. It never holds a community: callers log addresses, objects and outcomes only.
namespace SiteLog {

inline constexpr const char *FileName = "clockadmin.log";

// When the log is turned over: before a line that would take it past LimitBytes it is renamed
// "clockadmin.log.1", the one before that ".2", and so on up to KeptFiles; the oldest goes.
struct Rotation
{
    uint64_t LimitBytes = 10u << 20;
    int KeptFiles = 3;
};

// Appends "YYYY-MM-DD HH:MM:SS text" as one line (line breaks inside text become blanks). Any thread,
// and any process on the same site: the console and clockadmin-cli append to one log and turn it over
// in turn. False when the log cannot be written; the event is then lost, and nothing else fails
// because of it.
bool Write(const std::string &text, const Rotation &rotation = {});

} // namespace SiteLog
