#pragma once

#include <string>

// The private folder through which snmpset gets the write community: an snmp.conf that SNMPCONFPATH
// names. It lies under $XDG_RUNTIME_DIR when that is a private folder of this user, else in the temp
// folder ($TMPDIR, or /tmp when that is unset), is named clockadmin-snmp-<pid>-XXXXXX after the process
// that owns it, and goes when that process ends: at exit and on SIGTERM, SIGINT and SIGHUP.
namespace SnmpConfigFolder {

inline constexpr const char *NamePrefix = "clockadmin-snmp-";

// At start-up: removes the folders of this user's earlier runs whose process is gone (a live run's
// folder stays), and sees to it that this process's folder goes when the process ends.
void StartUp();

// The folder with an snmp.conf for the current write community, made again when it went missing.
// Empty when it cannot be set up, with a short reason for the operator in reason (never the community).
std::string Prepare(std::string &reason);

// Removes this process's folder now; the next Prepare makes a new one.
void Remove();

// The folder in use, or empty text when there is none.
std::string Current();

} // namespace SnmpConfigFolder
