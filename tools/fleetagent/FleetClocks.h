#pragma once

#include "ClockChanges.h"
#include "ClockValues.h"

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the clocks of a fleet agent serve: a few values files (as a simulated clock's, ClockValues.h),
// clock i serving file i mod their number, each value kept as the item it is sent as; and for every
// clock what was changed since the start: its silence, its own time's offset, values set.
class FleetClocks
{
public:
    // Adds a values file's text; false with the reason in error when it does not parse.
    bool AddValues(const std::string &text, std::string &error);
    void SetClockCount(size_t count) { m_clocks.resize(count); }
    size_t ClockCount() const { return m_clocks.size(); }

    // The item that answers the object with this identifier content at the clock, written into
    // scratch when it is made for the moment (the clock's own time); empty when the clock has no such
    // object. now is this computer's time.
    std::string_view Answer(size_t clock, std::string_view oidContent, std::time_t now, std::string &scratch) const;
    bool Silent(size_t clock) const { return m_clocks[clock].Silent; }

    // Whether change can be made at the clock (as a simulated clock's control port takes it); says why
    // not in error.
    bool Check(size_t clock, const ClockChange &change, std::string &error) const;
    // Makes a change that Check allowed.
    void Apply(size_t clock, const ClockChange &change);

private:
    struct Served
    {
        char Type = 'i';
        std::string Item; // as sent; empty for the clock's own time
    };
    struct ValueSet
    {
        std::vector<Served> Objects;
        std::unordered_map<std::string, size_t> ByOid; // identifier content to object
    };
    struct ClockState
    {
        bool Silent = false;
        long long TimeOffset = 0;
        std::vector<std::pair<size_t, std::string>> SetValues; // object and its item
    };

    const ValueSet &SetOf(size_t clock) const { return m_sets[clock % m_sets.size()]; }
    // The object a change names, or the set's object count when it has none of that identifier.
    size_t ObjectOf(size_t clock, const std::string &oidText) const;

    std::vector<ValueSet> m_sets;
    std::vector<ClockState> m_clocks;
};

// The item that a value of a values file is sent as (the clock's own time excepted); value has passed
// CheckClockValue for type.
std::string ServedItem(char type, const std::string &value);
