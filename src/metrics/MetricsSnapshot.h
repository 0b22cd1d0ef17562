#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <prometheus/client_metric.h>

struct Alarm;
struct Site;
struct SiteReading;

using MetricLabels = std::vector<prometheus::ClientMetric::Label>;

// The watch as its metrics name it, fixed when it starts.
struct MetricsSite
{
    std::string Name; // the label site: the setting SiteName, or the site folder's name
    std::chrono::seconds Interval{60};
    std::chrono::system_clock::time_point Started;
};

// What one scrape shows: the watch, and its last finished reading with the alarms as they stood after
// it. Made once per reading on the watch's side and never changed afterwards, so that a scrape reads it
// on the server's thread without holding the watch up. Every label text is well-formed UTF-8.
struct MetricsSnapshot
{
    struct ClockSample
    {
        MetricLabels Labels; // site, number, location, floor, ip
        bool Up = false;     // every item answered: no "未知" in its row
        // Per catalogue item (index into Items): the values that are numbers, and the offsets of the items
        // with a 时差 rule.
        std::vector<std::pair<uint32_t, double>> Values;
        std::vector<std::pair<uint32_t, double>> Offsets;
    };
    struct AlarmSample
    {
        MetricLabels Labels; // the clock's, then item and rule
        int64_t Id = 0;
        bool Acknowledged = false;
        double RaisedAt = 0; // seconds since 1970
    };
    struct ReadingFigures
    {
        double FinishedAt = 0; // seconds since 1970
        double DurationSeconds = 0;
        int Clocks = 0;
        int Unknown = 0;
        int AlarmClocks = 0;
        int UnacknowledgedAlarmClocks = 0;
    };

    std::string SiteName;
    double IntervalSeconds = 0;
    double StartedAt = 0; // seconds since 1970
    uint64_t Readings = 0;
    std::optional<ReadingFigures> Last; // none before the first finished reading
    std::vector<std::string> Items;     // the items' label texts: their record column names
    std::vector<ClockSample> Clocks;
    std::vector<AlarmSample> Alarms;
};

// The watch of this site, started now with this interval: named by its setting SiteName, or else by the
// name of the site folder, the current folder.
MetricsSite MetricsSiteOf(const Site &site, std::chrono::seconds interval,
                          std::chrono::system_clock::time_point started);

// The snapshot of a watch that has finished no reading yet.
MetricsSnapshot WatchStartSnapshot(const MetricsSite &watch);

// The snapshot of the readings-th finished reading of the site (started at started, finished at
// finished), with the alarms active after it. A clock's series are labelled with its inventory texts;
// a clock listed twice with the same texts, or two alarms that cannot be told apart by their labels,
// count once (the first), so that no two series of a scrape have the same labels.
MetricsSnapshot FinishedReadingSnapshot(const MetricsSite &watch, uint64_t readings, const Site &site,
                                        const SiteReading &reading, const std::vector<Alarm> &active,
                                        std::chrono::system_clock::time_point finished);
