#pragma once

#include <chrono>
#include <string>
#include <string_view>

// The private folder through which snmpset gets the write community: an snmp.conf that SNMPCONFPATH
// names. It lies under $XDG_RUNTIME_DIR when that is a private folder of this user, else in the temp
// folder ($TMPDIR, or /tmp when that is unset), is named clockadmin-snmp-<pid>-XXXXXX after the process
// that owns it, and goes when that process ends: at exit and on SIGTERM, SIGINT and SIGHUP, once every
// snmpset started with it has ended (a second signal does not wait). Nothing is made after that.
namespace SnmpConfigFolder {

inline constexpr const char *NamePrefix = "clockadmin-snmp-";

// At start-up: removes the folders of this user's earlier runs whose process is gone (a live run's
// folder stays), and sees to it that this process's folder goes when the process ends.
void StartUp();

// The longest the end of the process waits for the snmpset processes still reading the folder; the
// launcher ends each of them after its running limit before that.
inline constexpr std::chrono::seconds EndWaitLimit{25};

// Why this write community cannot be used, or empty text when it can.
std::string WriteCommunityProblem(const std::string &community);

// A text as one word of a Net-SNMP configuration line, read back exactly: in double quotes, with '"' and
// '\' escaped by a backslash (the configuration reader takes an unquoted word up to a blank, and a line
// whose value starts with '#' as having none).
std::string ConfigWord(std::string_view text);

// The folder with an snmp.conf for this write community, made again when it went missing, for one
// snmpset: call Release once that process has ended or could not be started. Empty when it cannot be
// set up, with a short reason for the operator in reason (never the community).
std::string Prepare(const std::string &community, std::string &reason);
void Release();

// Removes this process's folder now; the next Prepare makes a new one.
void Remove();

// The folder in use, or empty text when there is none.
std::string Current();

} // namespace SnmpConfigFolder
