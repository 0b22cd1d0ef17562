#pragma once

#include "store/WatchLock.h"

#include <string>

// The names under which clockadmin-cli holds a site's watch lock.
inline constexpr const char *WatchLockProgram = "clockadmin-cli watch";
inline constexpr const char *AckLockProgram = "clockadmin-cli ack";

// The site's store in the current folder (the site folder), by its full name, so that every message
// says which site's store it means.
std::string SiteStorePath();

// A site whose store has never been made (no file, or the empty file of a first start that failed): it has
// nothing to list, which is no failure.
bool StoreNeverMade(const std::string &storePath);

// Takes the watch lock of the store at storePath for program (clockadmin-cli watch, the console), as
// CWatchLock::Take does, except that a shell's `ack` holding it is waited for: it holds the lock only while it applies its acknowledgement,
// and must not keep a watcher from starting.
CWatchLock::Outcome TakeSiteWatchLock(CWatchLock &lock, const std::string &storePath, const std::string &program,
                                      WatchLockHolder &holder, std::string &error);
