#pragma once

#include "watch/Alarm.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A clock as the watch knows it: its IP text and 编号, whatever its place in the inventory (a reload may
// reorder the inventory).
struct ClockId
{
    std::string Ip;
    std::string Number;
};

// A clock's identity without copies of its texts, for looking it up.
struct ClockIdView
{
    std::string_view Ip;
    std::string_view Number;
};

struct ClockIdHash
{
    using is_transparent = void;
    size_t operator()(const ClockIdView &id) const
    {
        const size_t ip = std::hash<std::string_view>()(id.Ip);
        return ip ^ (std::hash<std::string_view>()(id.Number) + 0x9e3779b97f4a7c15ULL + (ip << 6) + (ip >> 2));
    }
    size_t operator()(const ClockId &id) const { return (*this)(ClockIdView{id.Ip, id.Number}); }
};

struct ClockIdEqual
{
    using is_transparent = void;
    static ClockIdView View(const ClockId &id) { return {id.Ip, id.Number}; }
    static ClockIdView View(const ClockIdView &id) { return id; }
    template <class A, class B> bool operator()(const A &a, const B &b) const
    {
        return View(a).Ip == View(b).Ip && View(a).Number == View(b).Number;
    }
};

// What the watch holds of one clock: its active alarms and how many readings in a row it has answered
// no item. Only clocks with one or the other have an entry.
struct ClockAlarms
{
    int SilentReadings = 0;
    std::optional<Alarm> Lost; // 失联
    std::vector<Alarm> Items;  // the items' alarms, in the order they were raised
    uint64_t LastReading = 0;  // the last reading whose site listed the clock

    bool IsEmpty() const { return SilentReadings == 0 && !Lost && Items.empty(); }
};

using AlarmLedger = std::unordered_map<ClockId, ClockAlarms, ClockIdHash, ClockIdEqual>;

// An alarm restored as the 失联 of its clock rather than as an item's: an item's alarm always has the
// text of the rule it broke.
inline bool IsLostContact(const Alarm &alarm)
{
    return alarm.Item == LostContactItem && alarm.Rule.empty();
}
