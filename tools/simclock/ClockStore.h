#pragma once

#include "ClockChanges.h"
#include "ClockValues.h"

#include <memory>
#include <string>
#include <vector>

// What a simulated clock serves: its objects, registered with Net-SNMP's agent library, which answers
// from them and writes an SNMP SET into them; its own time's offset; whether it answers at all. Changes
// made while it runs (its control port, its changes file) go through Apply.
class ClockStore
{
public:
    ClockStore();
    ~ClockStore();
    ClockStore(const ClockStore &) = delete;
    ClockStore &operator=(const ClockStore &) = delete;

    // Registers every object with the agent library, which keeps pointers into this store: it must
    // live until the library has been shut down.
    bool Register(const std::vector<ClockObject> &objects, std::string &error);

    // Whether change can be made: a set must name one of the clock's objects, other than its own time,
    // and give a value of that object's type.
    bool Check(const ClockChange &change, std::string &error) const;
    // Makes change when Check allows it; otherwise says why in error and changes nothing.
    bool Apply(const ClockChange &change, std::string &error);

    bool Silent() const { return m_silent; }
    long long TimeOffset() const { return m_timeOffset; }

private:
    struct Served;
    Served *Find(const std::string &oid) const;
    std::vector<std::unique_ptr<Served>> m_objects;
    long long m_timeOffset = 0;
    bool m_silent = false;
};
