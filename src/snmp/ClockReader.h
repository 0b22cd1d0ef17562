#pragma once

#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reads the catalogue items of one clock, one request at a time. A reading opens one per clock in
// flight; each is used by one thread only.
class ClockReader
{
public:
    virtual ~ClockReader() = default;
    // Renders catalogue item `item` into value (zeroed first). False when no usable value came: no
    // answer, an error answer, a type that is not shown, an identifier that cannot be asked for.
    virtual bool Read(int item, char (&value)[SnmpValueBufferSize]) = 0;
    // Set when the opening or the last Read failed on this machine's side (no socket, no memory): such a
    // failure says nothing about the clock. Empty otherwise. Begins with LocalShortageText.
    virtual std::string LocalFailure() const { return {}; }
};

inline const char *const LocalShortageText = "本机资源不足：";

// The longest that one read (every try of it) can take, with a margin for opening and closing its
// session.
std::chrono::milliseconds LongestRead(const ReadAccess &access);

// Opens the reader of the clock with this peer text; never empty (a clock whose session cannot be
// opened gets a reader whose every read fails). Called on the reading's threads.
using OpenClockReader = std::function<std::unique_ptr<ClockReader>(const std::string &peer)>;

// Prepares the readers of one reading of these catalogue items. Called once per reading, on the
// reading's own thread, before any clock is opened.
using ClockReaderSource =
    std::function<OpenClockReader(const std::vector<std::string> &objectIds, const ReadAccess &access)>;

// Initialises Net-SNMP for the readers, once per process. The library sets the process's locale as it
// starts, which no other thread may be reading then: the reading engine calls this on the thread that
// starts it, before any thread of its own.
void PrepareSnmpLibrary();

// SNMPv1 GET through Net-SNMP's single-session API: one session per clock, asking as access says, with
// the rendering of SnmpGetValue. The library is initialised and the identifiers are parsed here, once,
// before any session opens; after that each thread touches only the session of its own clock, which is
// what the library allows, and the opening of sessions goes one at a time (LockSnmpSessionOpening).
OpenClockReader SnmpClockReaders(const std::vector<std::string> &objectIds, const ReadAccess &access);
