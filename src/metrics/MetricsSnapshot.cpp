/*
 * Builds the immutable snapshots that scrapes render. MetricsSiteOf fixes the watch's name and
 * times once, WatchStartSnapshot turns them into a snapshot without a reading, and
 * FinishedReadingSnapshot starts from that and adds the items, clocks, figures and alarms. Texts
 * are made well-formed and series with equal labels are merged here, so the renderer can copy what
 * it finds. The clock pass must come before the alarm pass, which looks up places gathered by it.
 */
#include "metrics/MetricsSnapshot.h"

#include "platform/TextCodec.h"
#include "site/HealthRule.h"
#include "site/Reading.h"
#include "site/RecordColumns.h"
#include "site/Site.h"
#include "watch/Alarm.h"
#include "watch/AlarmCounts.h"
#include "watch/ClockAlarms.h"

#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Keeps fractions of a second: 1500 ms after the epoch gives 1.5.
double SecondsSince1970(TimePoint moment)
{
    return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

// A label set as one text, to tell series apart: each value after its length, so that no two label sets
// give the same text whatever bytes their values hold.
std::string SeriesKey(const MetricLabels &labels)
{
    // The values "ab", "c" give "2:ab1:c" and "a", "bc" give "1:a2:bc", where plain joining would
    // give "abc" twice. Label names are left out, so compare only sets built with the same names
    // in the same order.
    std::string key;
    for (const prometheus::ClientMetric::Label &label : labels)
        key += std::to_string(label.value.size()) + ':' + label.value;
    return key;
}

// The site text goes in as it is and must already be well-formed; callers pass the SiteName of the
// snapshot.
MetricLabels ClockLabels(const std::string &site, std::string_view number, std::string_view location,
                         std::string_view floor, std::string_view ip)
{
    // Prometheus refuses a whole scrape for one label value that is not UTF-8: the workbooks' and the
    // settings' texts are made well-formed first.
    return {{"site", site},
            {"number", WellFormedUtf8(number)},
            {"location", WellFormedUtf8(location)},
            {"floor", WellFormedUtf8(floor)},
            {"ip", WellFormedUtf8(ip)}};
}

// A failed item sets Up to false but does not hide the rest: the numbers the clock did give are
// still sampled. Texts that are no number are left out and not turned into 0.
MetricsSnapshot::ClockSample ClockSampleOf(const Site &site, const std::vector<size_t> &offsetItems,
                                           MetricLabels labels, const ClockReading &found)
{
    MetricsSnapshot::ClockSample sample;
    sample.Labels = std::move(labels);
    sample.Up = !found.FailedItem;
    for (size_t item = 0; item < found.Values.size() && item < site.ColumnCatalogue.size(); ++item) {
        if (const std::optional<double> number = NumberOf(found.Values[item]))
            sample.Values.emplace_back(static_cast<uint32_t>(item), *number);
    }
    // Offsets are worked out apart from the numbers above, so an item may appear in both lists, in
    // one or in neither.
    for (const size_t item : offsetItems) {
        if (item >= found.Values.size())
            continue;
        if (const std::optional<double> offset = ClockOffsetSeconds(found.Values[item], found.TimingOf(item)))
            sample.Offsets.emplace_back(static_cast<uint32_t>(item), *offset);
    }
    return sample;
}

// Holds views, not copies: valid only while the inventory it was taken from stays unchanged.
struct ClockPlace
{
    std::string_view Location;
    std::string_view Floor;
};

} // namespace

// The folder /srv/north gives "north"; the root folder has no last part and gives "/". If the
// current folder cannot be read, the path is empty and so is the name, with no exception thrown.
MetricsSite MetricsSiteOf(const Site &site, std::chrono::seconds interval, TimePoint started)
{
    std::string name = site.Settings.SiteName;
    if (name.empty()) {
        std::error_code ignored;
        const std::filesystem::path folder = std::filesystem::current_path(ignored);
        name = folder.has_filename() ? folder.filename().string() : folder.string();
    }
    return {name, interval, started};
}

// Last stays unset, which is how the renderer knows that there is no reading to show.
MetricsSnapshot WatchStartSnapshot(const MetricsSite &watch)
{
    MetricsSnapshot snapshot;
    snapshot.SiteName = WellFormedUtf8(watch.Name);
    snapshot.IntervalSeconds = std::chrono::duration<double>(watch.Interval).count();
    snapshot.StartedAt = SecondsSince1970(watch.Started);
    return snapshot;
}

MetricsSnapshot FinishedReadingSnapshot(const MetricsSite &watch, uint64_t readings, const Site &site,
                                        const SiteReading &reading, const std::vector<Alarm> &active,
                                        TimePoint finished)
{
    MetricsSnapshot snapshot = WatchStartSnapshot(watch);
    snapshot.Readings = readings;

    // The record columns begin with the inventory fields, so catalogue item 0 is at
    // InventoryFieldCount. One name is added per item, in order, which keeps an index into Items
    // equal to the catalogue index.
    const std::vector<std::string> columns = RecordColumnNames(site);
    std::vector<size_t> offsetItems;
    for (size_t item = 0; item < site.ColumnCatalogue.size(); ++item) {
        snapshot.Items.push_back(WellFormedUtf8(columns[InventoryFieldCount + item]));
        const std::optional<HealthRule> &rule = site.ColumnCatalogue[item].Rule;
        if (rule && rule->What == HealthRule::Kind::ClockOffset)
            offsetItems.push_back(item);
    }

    MetricsSnapshot::ReadingFigures figures;
    figures.FinishedAt = SecondsSince1970(finished);
    figures.DurationSeconds = std::chrono::duration<double>(finished - reading.Started).count();
    std::unordered_set<std::string> series;
    // Keyed by views of the inventory's texts, which outlive the map.
    std::unordered_map<ClockIdView, ClockPlace, ClockIdHash, ClockIdEqual> places;
    snapshot.Clocks.reserve(site.DeviceInventory.size());
    for (size_t i = 0; i < site.DeviceInventory.size(); ++i) {
        const InventoryClock &clock = site.DeviceInventory[i];
        // Done before the skip below, so that an alarm of a clock this reading did not reach still
        // finds its place. For a repeated address and number the first entry stays.
        places.try_emplace(ClockIdView{clock.IpText, clock.Number}, ClockPlace{clock.Location, clock.Floor});
        const std::optional<ClockReading> *found = i < reading.Clocks.size() ? &reading.Clocks[i] : nullptr;
        if (!found || !*found)
            continue; // not reached by this reading: nothing to say of it
        // Counts rows of the reading before equal labels are merged: ten rows, two of them with
        // the same texts, give 10 here and nine clock samples.
        ++figures.Clocks;
        figures.Unknown += (*found)->FailedItem ? 1 : 0;
        MetricLabels labels = ClockLabels(snapshot.SiteName, clock.Number, clock.Location, clock.Floor, clock.IpText);
        // The key is made before the labels are moved into the sample on the way out of this loop.
        if (!series.insert(SeriesKey(labels)).second)
            continue;
        snapshot.Clocks.push_back(ClockSampleOf(site, offsetItems, std::move(labels), **found));
    }

    const AlarmCounts counts = CountAlarmClocks(active);
    figures.AlarmClocks = counts.Clocks;
    figures.UnacknowledgedAlarmClocks = counts.UnacknowledgedClocks;
    snapshot.Last = figures;

    // The alarms' clocks take the labels of the inventory's clocks, so that the two join; a clock gone
    // from the inventory keeps the location its alarm was raised with.
    series.clear();
    // Looked up by address and number, the same pair that the inventory pass used as key.
    for (const Alarm &alarm : active) {
        const auto place = places.find(ClockIdView{alarm.ClockIp, alarm.ClockNumber});
        MetricLabels labels = place == places.end()
            ? ClockLabels(snapshot.SiteName, alarm.ClockNumber, alarm.ClockLocation, {}, alarm.ClockIp)
            : ClockLabels(snapshot.SiteName, alarm.ClockNumber, place->second.Location, place->second.Floor,
                          alarm.ClockIp);
        // Added after the clock's five labels, so two alarms of one clock stay apart when their
        // item or rule differs.
        labels.push_back({"item", WellFormedUtf8(alarm.Item)});
        labels.push_back({"rule", WellFormedUtf8(alarm.Rule)});
        if (!series.insert(SeriesKey(labels)).second)
            continue;
        snapshot.Alarms.push_back({std::move(labels), alarm.Id, alarm.Acknowledged.has_value(),
                                   SecondsSince1970(alarm.Since)});
    }
    return snapshot;
}
