#include "metrics/MetricsRendering.h"

#ifndef CLOCKADMIN_VERSION
#define CLOCKADMIN_VERSION "unknown"
#endif

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

MetricFamily Family(const char *name, const char *help, MetricType type = MetricType::Gauge)
{
    return {name, help, type, {}};
}

void AddGauge(MetricFamily &family, MetricLabels labels, double value)
{
    ClientMetric metric;
    metric.label = std::move(labels);
    metric.gauge.value = value;
    family.metric.push_back(std::move(metric));
}

MetricLabels WithLabel(const MetricLabels &labels, const char *name, const std::string &value)
{
    MetricLabels extended;
    extended.reserve(labels.size() + 1);
    extended.insert(extended.end(), labels.begin(), labels.end());
    extended.push_back({name, value});
    return extended;
}

void AddWatchFamilies(const MetricsSnapshot &snapshot, std::vector<MetricFamily> &families)
{
    const MetricLabels site = {{"site", snapshot.SiteName}};
    MetricFamily build = Family("clockadmin_build_info", "The watch's program: its version, always 1.");
    AddGauge(build, WithLabel(site, "version", CLOCKADMIN_VERSION), 1);
    families.push_back(std::move(build));

    MetricFamily interval = Family("clockadmin_watch_interval_seconds",
                                   "How often the watch starts a reading of every clock, in seconds.");
    AddGauge(interval, site, snapshot.IntervalSeconds);
    families.push_back(std::move(interval));

    MetricFamily started = Family("clockadmin_watch_start_timestamp_seconds",
                                  "When the watch started, in seconds since 1970.");
    AddGauge(started, site, snapshot.StartedAt);
    families.push_back(std::move(started));

    MetricFamily readings = Family("clockadmin_readings_total",
                                   "Readings of every clock that the watch has finished and judged since it started.",
                                   MetricType::Counter);
    ClientMetric count;
    count.label = site;
    count.counter.value = static_cast<double>(snapshot.Readings);
    readings.metric.push_back(std::move(count));
    families.push_back(std::move(readings));

    if (!snapshot.Last)
        return;
    const MetricsSnapshot::ReadingFigures &last = *snapshot.Last;
    const struct
    {
        const char *Name;
        const char *Help;
        double Value;
    } figures[] = {
        {"clockadmin_reading_last_finished_timestamp_seconds",
         "When the last reading of every clock finished, in seconds since 1970.", last.FinishedAt},
        {"clockadmin_reading_duration_seconds", "How long the last reading of every clock took, in seconds.",
         last.DurationSeconds},
        {"clockadmin_reading_clocks", "Clocks in the last reading.", static_cast<double>(last.Clocks)},
        {"clockadmin_reading_unknown", "Clocks of the last reading with 未知 (an item not answered).",
         static_cast<double>(last.Unknown)},
        {"clockadmin_alarm_clocks", "Clocks with an active alarm after the last reading.",
         static_cast<double>(last.AlarmClocks)},
        {"clockadmin_alarm_unacknowledged_clocks",
         "Clocks with an active alarm that nobody has acknowledged, after the last reading.",
         static_cast<double>(last.UnacknowledgedAlarmClocks)},
    };
    for (const auto &figure : figures) {
        MetricFamily family = Family(figure.Name, figure.Help);
        AddGauge(family, site, figure.Value);
        families.push_back(std::move(family));
    }
}

void AddClockFamilies(const MetricsSnapshot &snapshot, std::vector<MetricFamily> &families)
{
    MetricFamily up = Family("clockadmin_clock_up",
                             "1 when the clock answered every item in the last reading, 0 when it shows 未知.");
    MetricFamily values = Family("clockadmin_clock_value",
                                 "The value of an item that the clock answered with a number in the last reading.");
    MetricFamily offsets = Family("clockadmin_clock_time_offset_seconds",
                                  "How many seconds the clock's time is ahead of the watch's (behind when negative), "
                                  "for an item with a 时差 rule, in the last reading.");
    up.metric.reserve(snapshot.Clocks.size());
    for (const MetricsSnapshot::ClockSample &clock : snapshot.Clocks) {
        AddGauge(up, clock.Labels, clock.Up ? 1 : 0);
        for (const auto &[item, value] : clock.Values)
            AddGauge(values, WithLabel(clock.Labels, "item", snapshot.Items[item]), value);
        for (const auto &[item, offset] : clock.Offsets)
            AddGauge(offsets, WithLabel(clock.Labels, "item", snapshot.Items[item]), offset);
    }
    families.push_back(std::move(up));
    families.push_back(std::move(values));
    families.push_back(std::move(offsets));
}

void AddAlarmFamilies(const MetricsSnapshot &snapshot, std::vector<MetricFamily> &families)
{
    MetricFamily active = Family("clockadmin_alarm_active",
                                 "1 for each active alarm of the site's health rules (item 失联: the clock stopped "
                                 "answering).");
    MetricFamily acknowledged = Family("clockadmin_alarm_acknowledged",
                                       "1 when an operator has acknowledged the active alarm, 0 while nobody has.");
    MetricFamily raised = Family("clockadmin_alarm_raised_timestamp_seconds",
                                 "When the active alarm was raised, in seconds since 1970.");
    MetricFamily ids = Family("clockadmin_alarm_id",
                              "The number of the active alarm, as the site log and clockadmin-cli alarms and ack "
                              "give it.");
    for (const MetricsSnapshot::AlarmSample &alarm : snapshot.Alarms) {
        AddGauge(active, alarm.Labels, 1);
        AddGauge(acknowledged, alarm.Labels, alarm.Acknowledged ? 1 : 0);
        AddGauge(raised, alarm.Labels, alarm.RaisedAt);
        AddGauge(ids, alarm.Labels, static_cast<double>(alarm.Id));
    }
    for (MetricFamily *family : {&active, &acknowledged, &raised, &ids})
        families.push_back(std::move(*family));
}

} // namespace

std::vector<MetricFamily> RenderMetrics(const MetricsSnapshot &snapshot)
{
    std::vector<MetricFamily> families;
    AddWatchFamilies(snapshot, families);
    if (snapshot.Last) {
        AddClockFamilies(snapshot, families);
        AddAlarmFamilies(snapshot, families);
    }
    // A family without series says nothing: a site without alarms shows no alarm family at all.
    std::erase_if(families, [](const MetricFamily &family) { return family.metric.empty(); });
    return families;
}
