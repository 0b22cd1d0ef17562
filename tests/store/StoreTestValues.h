#pragma once

#include "store/AlarmRecords.h"
#include "watch/Alarm.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A moment to the millisecond, as the store keeps moments: seconds (and milliseconds) after
// 2026-03-04 00:00:00 UTC.
std::chrono::system_clock::time_point Moment(int seconds, int milliseconds = 0);

// An alarm of clock 10.0.0.<id> raised at Moment(since); its item is "状态" unless given.
Alarm TestAlarm(int64_t id, int since = 0, const std::string &item = "状态");

AlarmEvent Raised(const Alarm &alarm);
AlarmEvent Cleared(const Alarm &alarm, std::chrono::system_clock::time_point at);
// The event, and alarm acknowledged as it says.
AlarmEvent Acknowledged(Alarm &alarm, const std::string &by, const std::string &remark,
                        std::chrono::system_clock::time_point at);

// Every field of an alarm (and its cleared time) in one line, for comparisons that show what differs.
std::string Described(const Alarm &alarm, std::optional<std::chrono::system_clock::time_point> cleared = {});
std::vector<std::string> Described(const std::vector<Alarm> &alarms);
std::vector<std::string> Described(const std::vector<StoredAlarm> &alarms);

// The rows that sql gives on the database at path, through a connection of its own (as sqlite3 would
// read it): each row's columns as texts joined by '|', NULL as "NULL".
std::vector<std::string> QueryRows(const std::string &path, const std::string &sql);

// Runs statements on the database at path through a connection of its own, as another program would.
void ExecuteOn(const std::string &path, const std::string &sql);

// store_probe (see StoreProbe.cpp) run as a child process, its output read through a pipe.
class CStoreProbe
{
public:
    explicit CStoreProbe(const std::vector<std::string> &arguments);
    // Kills the probe if it still runs.
    ~CStoreProbe();
    CStoreProbe(const CStoreProbe &) = delete;
    CStoreProbe &operator=(const CStoreProbe &) = delete;

    pid_t Pid() const { return m_pid; }
    // Its next line of output, waiting for it; empty once it has ended without one.
    std::string ReadLine();
    // Waits for it to end; its wait status.
    int Wait();
    // Ends it with SIGKILL, as a crash would; its wait status.
    int Kill();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_buffer;
    bool m_ended = false;
};

// A folder "site" in a temporary folder that store_probe --as-nobody cannot write once Close() has been
// called: as root the probe gives root up and the folder is root's; as anyone else the folder loses its
// write permission (given back when the object goes, so that the temporary folder can be removed).
class CClosedSiteFolder
{
public:
    explicit CClosedSiteFolder(const std::string &temporaryFolder);
    ~CClosedSiteFolder();
    CClosedSiteFolder(const CClosedSiteFolder &) = delete;
    CClosedSiteFolder &operator=(const CClosedSiteFolder &) = delete;

    const std::string &Path() const { return m_path; }
    void Close();

private:
    std::string m_path;
};
