/*
 * Turns a snapshot into the list of metric families that a scrape returns. RenderMetrics adds the
 * watch's own families first and, once a reading has finished, those of the reading, its clocks
 * and its alarms; the helpers append to one shared list, and families left without series are
 * dropped at the end. Nothing here keeps state or changes the snapshot, so scrapes on different
 * threads can render the same one at once.
 */
#include "metrics/MetricsRendering.h"

#ifndef CLOCKADMIN_VERSION
// Used when the build defines no version, so that the version label still has a text.
#define CLOCKADMIN_VERSION "unknown"
#endif

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// Starts a family with no series. The type must be right from here on, because AddSample reads it
// to choose where a value goes.
MetricFamily Family(const char *name, const char *help, MetricType type = MetricType::Gauge)
{
    return {name, help, type, {}};
}

// A series of the family: a gauge's or a counter's value, as the family's type says.
void AddSample(MetricFamily &family, MetricLabels labels, double value)
{
    // The text format writes the member that belongs to the family's type, so a value put into the
    // other one would show as 0.
    ClientMetric metric;
    metric.label = std::move(labels);
    (family.type == MetricType::Counter ? metric.counter.value : metric.gauge.value) = value;
    family.metric.push_back(std::move(metric));
}

// Returns a longer copy and leaves the given set alone, since callers use the same base set for
// several series: {site} with version gives {site, version}, and the next call starts from {site}
// again.
MetricLabels WithLabel(const MetricLabels &labels, const char *name, const std::string &value)
{
    MetricLabels extended;
    extended.reserve(labels.size() + 1);
    extended.insert(extended.end(), labels.begin(), labels.end());
    extended.push_back({name, value});
    return extended;
}

// A family of one series, labelled with the site alone.
void AddSiteFamily(std::vector<MetricFamily> &families, const MetricLabels &site, const char *name, const char *help,
                   double value, MetricType type = MetricType::Gauge)
{
    MetricFamily family = Family(name, help, type);
    AddSample(family, site, value);
    families.push_back(std::move(family));
}

void AddWatchFamilies(const MetricsSnapshot &snapshot, const MetricLabels &site, std::vector<MetricFamily> &families)
{
    MetricFamily build = Family("clockadmin_build_info", "The watch's program: its version, always 1.");
    // The information is in the label; the constant 1 lets a query multiply by this series to
    // bring the version onto others of the same site.
    AddSample(build, WithLabel(site, "version", CLOCKADMIN_VERSION), 1);
    families.push_back(std::move(build));
    AddSiteFamily(families, site, "clockadmin_watch_interval_seconds",
                  "How often the watch starts a reading of every clock, in seconds.", snapshot.IntervalSeconds);
    AddSiteFamily(families, site, "clockadmin_watch_start_timestamp_seconds",
                  "When the watch started, in seconds since 1970.", snapshot.StartedAt);
    // A counter, as it only grows while the watch runs. After a restart it begins at 0 again,
    // which Prometheus's rate functions take as a reset.
    AddSiteFamily(families, site, "clockadmin_readings_total",
                  "Readings of every clock that the watch has finished and judged since it started.",
                  static_cast<double>(snapshot.Readings), MetricType::Counter);
}

// Six single figures for the whole site. They come from the snapshot as already counted, so they
// need not equal the number of clock or alarm series, where rows with equal labels are merged.
void AddReadingFamilies(const MetricsSnapshot::ReadingFigures &last, const MetricLabels &site,
                        std::vector<MetricFamily> &families)
{
    AddSiteFamily(families, site, "clockadmin_reading_last_finished_timestamp_seconds",
                  "When the last reading of every clock finished, in seconds since 1970.", last.FinishedAt);
    AddSiteFamily(families, site, "clockadmin_reading_duration_seconds",
                  "How long the last reading of every clock took, in seconds.", last.DurationSeconds);
    AddSiteFamily(families, site, "clockadmin_reading_clocks", "Clocks in the last reading.",
                  static_cast<double>(last.Clocks));
    // Counts clocks, not items: a clock with three unanswered items adds 1.
    AddSiteFamily(families, site, "clockadmin_reading_unknown",
                  "Clocks of the last reading with 未知 (an item not answered).", static_cast<double>(last.Unknown));
    AddSiteFamily(families, site, "clockadmin_alarm_clocks", "Clocks with an active alarm after the last reading.",
                  static_cast<double>(last.AlarmClocks));
    AddSiteFamily(families, site, "clockadmin_alarm_unacknowledged_clocks",
                  "Clocks with an active alarm that nobody has acknowledged, after the last reading.",
                  static_cast<double>(last.UnacknowledgedAlarmClocks));
}

// Fills three families in one pass over the clocks, because the text format wants the series of a
// family together and not grouped by clock.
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
        // This family gets a series for each clock of the snapshot, also for one that answered no
        // number, so a clock can be seen as down and not just as absent.
        AddSample(up, clock.Labels, clock.Up ? 1 : 0);
        // The index must lie within snapshot.Items; it was taken from the same catalogue. Values
        // {(0, 3.5), (2, 7)} give two series, labelled Items[0] and Items[2], and Items[1] gets
        // none for this clock.
        for (const auto &[item, value] : clock.Values)
            AddSample(values, WithLabel(clock.Labels, "item", snapshot.Items[item]), value);
        for (const auto &[item, offset] : clock.Offsets)
            AddSample(offsets, WithLabel(clock.Labels, "item", snapshot.Items[item]), offset);
    }
    families.push_back(std::move(up));
    families.push_back(std::move(values));
    families.push_back(std::move(offsets));
}

// The four families carry identical label sets for an alarm, so that queries can join them one to
// one.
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
        // No 0 is ever written here: an alarm that is no longer active is missing from the next
        // snapshot, and its series ends.
        AddSample(active, alarm.Labels, 1);
        AddSample(acknowledged, alarm.Labels, alarm.Acknowledged ? 1 : 0);
        AddSample(raised, alarm.Labels, alarm.RaisedAt);
        // The number is the value and not a label, as a label would make these series differ from
        // those of the other three families.
        AddSample(ids, alarm.Labels, static_cast<double>(alarm.Id));
    }
    // The list holds pointers because the elements of an initializer list are const: listing the
    // families themselves would copy them with all their series.
    for (MetricFamily *family : {&active, &acknowledged, &raised, &ids})
        families.push_back(std::move(*family));
}

} // namespace

// Expects label texts that are already well-formed UTF-8 and label sets without duplicates;
// neither is checked here.
std::vector<MetricFamily> RenderMetrics(const MetricsSnapshot &snapshot)
{
    std::vector<MetricFamily> families;
    const MetricLabels site = {{"site", snapshot.SiteName}};
    AddWatchFamilies(snapshot, site, families);
    // Before the first finished reading the result is the four watch families alone, so no zero
    // can be mistaken for a measured figure.
    if (snapshot.Last) {
        AddReadingFamilies(*snapshot.Last, site, families);
        AddClockFamilies(snapshot, families);
        AddAlarmFamilies(snapshot, families);
    }
    // A family without series says nothing: a site without alarms shows no alarm family at all.
    std::erase_if(families, [](const MetricFamily &family) { return family.metric.empty(); });
    return families;
}
