#pragma once

#include "store/ClockHistory.h"
#include "store/ReadingHistory.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct Site;

// The stretch of a clock's history that its window shows, up to now.
enum class HistoryRange {
    Day,
    Week,
    Month,
    All,
};

struct HistoryRangeChoice
{
    HistoryRange Range;
    const char *Caption;
    int Days; // 0: all of it
};
inline constexpr HistoryRangeChoice HistoryRanges[] = {
    {HistoryRange::Day, "1 天", 1},
    {HistoryRange::Week, "7 天", 7},
    {HistoryRange::Month, "30 天", 30},
    {HistoryRange::All, "全部", 0},
};

// What a window shows first.
inline constexpr HistoryRange DefaultHistoryRange = HistoryRange::Week;

// Where the range begins, counted back from now; none for all of it.
std::optional<std::chrono::system_clock::time_point> RangeStart(HistoryRange range,
                                                                std::chrono::system_clock::time_point now);

// A moment as the charts' time axes take it: milliseconds since 1970.
double AxisX(std::chrono::system_clock::time_point moment);

// A point of a plot: X as AxisX gives it, Y the value.
struct PlotPoint
{
    double X = 0;
    double Y = 0;

    bool operator==(const PlotPoint &) const = default;
};

// How the clock answered from From to To: from the reading that found it so to the next that found it
// otherwise, the last up to the store's latest reading.
struct AvailabilitySpan
{
    std::chrono::system_clock::time_point From;
    std::chrono::system_clock::time_point To;
    AnswerState State = AnswerState::Answering;
};

// One item's values over the window as a step line: each value holds from its change to the next one,
// the last up to the store's latest reading. A line of more changes than the window has room for keeps,
// in each of its stretches, the first and last value, the lowest and the highest.
struct ItemPlot
{
    std::string Item;
    std::vector<PlotPoint> Points;
    size_t Changes = 0; // the changes behind the points, the value at the window's start among them
};

// One line of the window's table: a value change, a change of how the clock answers, or what happened
// to one of its alarms.
struct HistoryRow
{
    enum class Kind {
        Value,
        Answer,
        AlarmRaised,
        AlarmCleared,
        AlarmAcknowledged,
    };
    Kind What = Kind::Value;
    std::chrono::system_clock::time_point At;
    std::string Item;  // the catalogue item; "应答" for an answer change; the alarm's item ("失联" too)
    std::string Value; // the value; the answer ("应答", "部分未知", "无应答"); the alarm's value
    std::string Event; // "变化", "告警 #12", "解除 #12", "确认 #12"; empty for an answer change
    std::string Note;  // the 时差 of a time value, the rule of an alarm, who acknowledged it and why
};

// What the window shows of one clock, worked out from what the store gave, away from the user-interface
// thread: the charts' lines and the table's rows, newest first.
struct HistoryView
{
    std::chrono::system_clock::time_point From; // the time axis
    std::chrono::system_clock::time_point To;
    bool Known = false; // the store has readings of the clock
    // The store's latest reading, when it is in the window: the lines end there.
    std::optional<std::chrono::system_clock::time_point> LatestReading;
    std::vector<AvailabilitySpan> Availability;
    // Items whose every value in the window is a number, in catalogue order (items the catalogue no
    // longer has after them).
    std::vector<ItemPlot> Plots;
    // Items with a 时差 rule: the clock's offset in seconds.
    std::vector<ItemPlot> Offsets;
    std::vector<HistoryRow> Rows;
};

// At most this many points a line: a few for each pixel of a wide window.
inline constexpr size_t PlotPointBudget = 4000;

// The window's view of a clock's history loaded from `start` on (none: all of it) at `now`. The site's
// catalogue gives the order of the plots and which items have a 时差 rule (the store names the items as
// the records do, see RecordColumnNames).
HistoryView BuildHistoryView(const ClockHistory &history, const Site &site,
                             std::optional<std::chrono::system_clock::time_point> start,
                             std::chrono::system_clock::time_point now);
