#pragma once

#include "site/Reading.h"
#include "platform/Clock.h"
#include "site/Site.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// The watch tests' site: three clocks and four items, three of them with rules.
//   0 同步状态 =已同步|同步中   1 亮度等级 1..20   2 时钟时间 时差±2   3 版本 (no rule)
inline Site WatchSite(int lostAfterReadings = 2)
{
    Site site;
    site.DeviceInventory = {
        {"127.0.0.1:1161", "2201", "一号楼大厅", "1", "", "数显", "SW1"},
        {"127.0.0.1:1162", "2202", "二号楼机房", "2", "", "数显", "SW1"},
        {"127.0.0.1:1163", "2203", "三号楼走廊", "3", "", "指针", "SW2"},
    };
    const struct
    {
        const char *Name;
        const char *Rule;
    } items[] = {{"同步状态", "=已同步|同步中"}, {"亮度等级", "1..20"}, {"时钟时间", "时差±2"}, {"版本", nullptr}};
    for (const auto &item : items) {
        CatalogueItem entry{item.Name, ".1.3.6.1.4.1.12.807.3.1.1.2.20.0", "1.0", 10};
        if (item.Rule)
            entry.Rule = ParseHealthRule(item.Rule).Rule;
        site.ColumnCatalogue.push_back(entry);
    }
    site.Settings.LostAfterReadings = lostAfterReadings;
    return site;
}

// A moment of the tests, minutes after a fixed one.
inline std::chrono::system_clock::time_point Minute(int minutes)
{
    return std::chrono::system_clock::time_point{std::chrono::hours(500000)} + std::chrono::minutes(minutes);
}

// The local date and time text of a moment, as a clock shows it.
inline std::string ClockTimeText(std::chrono::system_clock::time_point moment)
{
    return FormatLocalTime(moment, "%Y-%m-%d %H:%M:%S");
}

// A clock that answered these values, every one at `answered` with no round trip, and stopped at the
// item after them when failed says so.
inline ClockReading Answered(std::vector<std::string> values, std::chrono::system_clock::time_point answered,
                             bool failed = false)
{
    ClockReading found;
    found.Values = std::move(values);
    found.ReadAt = answered;
    if (failed)
        found.FailedItem = found.Values.size();
    found.Timings.assign(found.Values.size(), ValueTiming{answered, {}});
    return found;
}

// A well clock's answers at that moment.
inline ClockReading Well(std::chrono::system_clock::time_point answered)
{
    return Answered({"已同步", "8", ClockTimeText(answered), "V1.2"}, answered);
}

// A clock that answered nothing.
inline ClockReading Silent(std::chrono::system_clock::time_point at)
{
    return Answered({}, at, true);
}

inline SiteReading ReadingOf(std::vector<std::optional<ClockReading>> clocks,
                             std::chrono::system_clock::time_point started = {})
{
    return SiteReading{started, std::move(clocks)};
}
