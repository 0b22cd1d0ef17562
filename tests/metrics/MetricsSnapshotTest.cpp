/*
 * Feeds hand-made site data, clock readings and alarms through the snapshot functions and checks
 * the Prometheus text that comes out, with no clock and no server involved. A snapshot goes
 * through RenderMetrics and the text serializer in Scrape; the text is then given to promtool and
 * parsed back into series that are compared by name and value. Times are set relative to ReadAt,
 * so expected timestamps and offsets are fixed numbers. Readings are tied to the catalogue and the
 * inventory by position alone, so those lists must be changed together.
 */
#include "PromTool.h"
#include "ScrapeText.h"
#include "TestSupport.h"

#include "metrics/MetricsRendering.h"
#include "metrics/MetricsSnapshot.h"
#include "platform/Clock.h"
#include "site/Site.h"
#include "watch/Alarm.h"

#include <prometheus/text_serializer.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace std::chrono_literals;
using Labels = std::vector<std::pair<std::string, std::string>>;
using TimePoint = std::chrono::system_clock::time_point;

// Whole seconds, so that a clock's text of its time gives an exact offset.
const TimePoint ReadAt = TimePoint(std::chrono::seconds(1772600000));

// The object number becomes the last part but one of the OID: 21 gives one ending in ".21.0".
// Without a rule the item keeps its default Rule.
CatalogueItem Item(const std::string &name, int object, const std::string &rule = {})
{
    CatalogueItem item{name, ".1.3.6.1.4.1.12.807.3.1.1.2." + std::to_string(object) + ".0", "1.0", 10};
    if (!rule.empty())
        item.Rule = ParseHealthRule(rule).Rule;
    return item;
}

InventoryClock Clock(const std::string &ip, const std::string &number, const std::string &location,
                     const std::string &floor)
{
    return {ip, number, location, floor, "", "", ""};
}

// Values stand in catalogue order and each gets a timing of zero length. failed is the index of
// the item at which the clock stopped answering: 0 with no values is a silent clock, 2 with two
// values one that was lost at the third item.
ClockReading Answered(const std::vector<std::string> &values, std::optional<size_t> failed = std::nullopt)
{
    ClockReading found{values, failed, ReadAt};
    for (size_t i = 0; i < values.size(); ++i)
        found.Timings.push_back({ReadAt, 0us});
    return found;
}

// The clock's own time as it writes it, seconds ahead of ReadAt.
std::string ClockTime(int seconds)
{
    // The text holds no fraction of a second. As ReadAt has none either, ClockTime(-90) is read
    // back as exactly -90.
    return FormatLocalTime(ReadAt + std::chrono::seconds(seconds), "%Y-%m-%d %H:%M:%S");
}

// The alarm is left unacknowledged; a test that needs an acknowledgement sets it afterwards.
Alarm MadeAlarm(int64_t id, const std::string &ip, const std::string &number, const std::string &location,
                const std::string &item, const std::string &rule, TimePoint since)
{
    Alarm alarm;
    alarm.Id = id;
    alarm.ClockIp = ip;
    alarm.ClockNumber = number;
    alarm.ClockLocation = location;
    alarm.Item = item;
    alarm.Value = "31";
    alarm.Rule = rule;
    alarm.Since = since;
    return alarm;
}

// A site of five clocks: every item read; silent; stopped answering at 亮度等级; with bytes in its inventory
// texts that are no UTF-8, answering texts where numbers stand and a GBK text; and the first listed again.
// Two items share a name.
struct TestFleet
{
    Site Sited;
    SiteReading Reading;
    std::vector<Alarm> Active;

    TestFleet()
    {
        // The order matters: the values in Reading.Clocks below are matched to these items by
        // index. The second 亮度等级 is expected under the label 亮度等级_2, since two series of one clock
        // with equal labels would clash.
        Sited.ColumnCatalogue = {Item("时钟时间", 1, "时差±2"), Item("同步状态", 10, "=已同步|同步中"),
                                 Item("亮度等级", 21, "0..20"), Item("主服务器", 8), Item("亮度等级", 22)};
        // The fifth entry repeats the first one's address and number, but its reading differs
        // (offset 0 and brightness 16 against -90 and 15), so the expected values show that the
        // first listing is the one that counts.
        Sited.DeviceInventory = {Clock("127.0.0.1:1001", "1101", "一号楼大厅", "1层"),
                                 Clock("127.0.0.1:1002", "2202", "二号楼机房", "2层"),
                                 Clock("127.0.0.1:1003", "3101", "三号楼\"东\\门\"", "1层"),
                                 Clock("127.0.0.1:1004", "A-4", "东\xb6\xfe门", "\xff层"),
                                 Clock("127.0.0.1:1001", "1101", "一号楼大厅", "1层")};
        Reading.Started = ReadAt - 4200ms;
        // One reading for each inventory entry, in the same order. Of the fourth clock's texts
        // only " 7 " becomes a number, its spaces ignored; "--" gives no offset and "1e3" no
        // value. The third clock counts as down, yet the time it gave before it stopped still
        // yields its offset of 1.
        Reading.Clocks = {Answered({ClockTime(-90), "已同步", "15", "192.0.2.1", "-3.5"}),
                          Answered({}, 0),
                          Answered({ClockTime(1), "未同步"}, 2),
                          Answered({"--", "\xce\xb4\xcd\xac\xb2\xbd", "1e3", "10.20.0.1", " 7 "}),
                          Answered({ClockTime(0), "已同步", "16", "192.0.2.1", "1"})};
        Alarm offset = MadeAlarm(1, "127.0.0.1:1001", "1101", "一号楼大厅", "时钟时间", "时差±2", ReadAt - 60s);
        Alarm lost = MadeAlarm(2, "127.0.0.1:1002", "2202", "二号楼机房", LostContactItem, "", ReadAt - 30s);
        // The one acknowledged alarm. It makes the difference between 4 clocks with alarms and 3
        // with unacknowledged ones.
        lost.Acknowledged = AlarmAcknowledgement{"zhang", ReadAt - 10s, "已通知机房"};
        Alarm sync = MadeAlarm(3, "127.0.0.1:1003", "3101", "三号楼\"东\\门\"", "同步状态", "=已同步|同步中", ReadAt);
        // Restored from the store and not told apart from #3 yet: one series all the same.
        Alarm again = sync;
        // Only the id differs, and the id is no label, so both alarms would give the same series.
        // The test expects id 3 there.
        again.Id = 4;
        // A clock gone from the inventory keeps the location its alarm was raised with.
        Alarm gone = MadeAlarm(5, "127.0.0.1:1009", "9", "旧楼", "亮度等级", "0..20", ReadAt - 1h);
        Active = {offset, lost, sync, again, gone};
    }
};

// The start is 3600 s before ReadAt, which gives the expected start timestamp 1772596400.
const MetricsSite Watched{"总部", 60s, ReadAt - 1h};

std::string Scrape(const MetricsSnapshot &snapshot)
{
    return prometheus::TextSerializer().Serialize(RenderMetrics(snapshot));
}

Labels ClockLabels(const std::string &number, const std::string &location, const std::string &floor,
                   const std::string &ip)
{
    return {{"site", "总部"}, {"number", number}, {"location", location}, {"floor", floor}, {"ip", ip}};
}

// Takes labels by value, so the caller's set stays as it was and can be extended again for another
// series.
Labels With(Labels labels, const Labels &more)
{
    labels.insert(labels.end(), more.begin(), more.end());
    return labels;
}

} // namespace

TEST(MetricsSnapshot, ShowsEachClockItsNumbersOffsetsAndAlarmsOnceWithWellFormedLabels)
{
    const TestFleet fleet;
    // The 7 is the count of finished readings and comes back as clockadmin_readings_total.
    const std::string scrape = Scrape(FinishedReadingSnapshot(Watched, 7, fleet.Sited, fleet.Reading, fleet.Active,
                                                              ReadAt));
    const ToolRun checked = CheckMetrics(scrape);
    EXPECT_EQ(checked.Status, 0) << checked.Output << scrape;
    const std::map<std::string, double> series = ScrapeSeries(scrape);

    const Labels first = ClockLabels("1101", "一号楼大厅", "1层", "127.0.0.1:1001");
    const Labels silent = ClockLabels("2202", "二号楼机房", "2层", "127.0.0.1:1002");
    const Labels partial = ClockLabels("3101", "三号楼\"东\\门\"", "1层", "127.0.0.1:1003");
    // GBK bytes in the inventory's texts: each byte that begins no UTF-8 character is U+FFFD.
    const Labels garbled = ClockLabels("A-4", "东\xef\xbf\xbd\xef\xbf\xbd门", "\xef\xbf\xbd层", "127.0.0.1:1004");
    // The totals follow from TestFleet. The 5 clocks of the reading include the repeated listing,
    // though only four have a clockadmin_clock_up series. Unknown are 2, the silent clock and the
    // one that stopped midway. The 失联 alarm was raised 30 s before ReadAt, hence 1772599970.
    const std::map<std::string, double> expected = {
        {SeriesText("clockadmin_build_info", {{"site", "总部"}, {"version", "0.1"}}), 1},
        {SeriesText("clockadmin_watch_interval_seconds", {{"site", "总部"}}), 60},
        {SeriesText("clockadmin_watch_start_timestamp_seconds", {{"site", "总部"}}), 1772596400},
        {SeriesText("clockadmin_readings_total", {{"site", "总部"}}), 7},
        {SeriesText("clockadmin_reading_last_finished_timestamp_seconds", {{"site", "总部"}}), 1772600000},
        {SeriesText("clockadmin_reading_duration_seconds", {{"site", "总部"}}), 4.2},
        {SeriesText("clockadmin_reading_clocks", {{"site", "总部"}}), 5},
        {SeriesText("clockadmin_reading_unknown", {{"site", "总部"}}), 2},
        {SeriesText("clockadmin_alarm_clocks", {{"site", "总部"}}), 4},
        {SeriesText("clockadmin_alarm_unacknowledged_clocks", {{"site", "总部"}}), 3},
        {SeriesText("clockadmin_clock_up", first), 1},
        {SeriesText("clockadmin_clock_up", silent), 0},
        {SeriesText("clockadmin_clock_up", partial), 0},
        {SeriesText("clockadmin_clock_up", garbled), 1},
        {SeriesText("clockadmin_clock_value", With(first, {{"item", "亮度等级"}})), 15},
        {SeriesText("clockadmin_clock_value", With(first, {{"item", "亮度等级_2"}})), -3.5},
        {SeriesText("clockadmin_clock_value", With(garbled, {{"item", "亮度等级_2"}})), 7},
        {SeriesText("clockadmin_clock_time_offset_seconds", With(first, {{"item", "时钟时间"}})), -90},
        {SeriesText("clockadmin_clock_time_offset_seconds", With(partial, {{"item", "时钟时间"}})), 1},
        {SeriesText("clockadmin_alarm_active", With(first, {{"item", "时钟时间"}, {"rule", "时差±2"}})), 1},
        {SeriesText("clockadmin_alarm_active", With(silent, {{"item", "失联"}, {"rule", ""}})), 1},
        {SeriesText("clockadmin_alarm_active", With(partial, {{"item", "同步状态"}, {"rule", "=已同步|同步中"}})), 1},
        {SeriesText("clockadmin_alarm_active",
                    With(ClockLabels("9", "旧楼", "", "127.0.0.1:1009"), {{"item", "亮度等级"}, {"rule", "0..20"}})),
         1},
        {SeriesText("clockadmin_alarm_acknowledged", With(first, {{"item", "时钟时间"}, {"rule", "时差±2"}})), 0},
        {SeriesText("clockadmin_alarm_acknowledged", With(silent, {{"item", "失联"}, {"rule", ""}})), 1},
        {SeriesText("clockadmin_alarm_acknowledged", With(partial, {{"item", "同步状态"}, {"rule", "=已同步|同步中"}})),
         0},
        {SeriesText("clockadmin_alarm_id", With(partial, {{"item", "同步状态"}, {"rule", "=已同步|同步中"}})), 3},
        {SeriesText("clockadmin_alarm_raised_timestamp_seconds", With(silent, {{"item", "失联"}, {"rule", ""}})),
         1772599970},
    };
    // This finds missing or wrong series only. Surplus ones are caught by the counts further down,
    // so a series added to TestFleet may need those changed too.
    for (const auto &[name, value] : expected) {
        const auto found = series.find(name);
        if (found == series.end())
            ADD_FAILURE() << "missing " << name << "\nin\n" << scrape;
        else
            EXPECT_NEAR(found->second, value, 1e-6) << name;
    }
    // No text became a number or a label: every value series is one of those above.
    size_t values = 0;
    // Three values (15, -3.5 and 7) and two offsets (-90 and 1) make the 5.
    for (const auto &[name, value] : series)
        values += name.starts_with("clockadmin_clock_value{") || name.starts_with("clockadmin_clock_time_offset");
    EXPECT_EQ(values, 5u) << scrape;
    // Searches the whole text, help lines included: what a clock answered in words or as an
    // address must appear nowhere.
    EXPECT_EQ(scrape.find("未同步"), std::string::npos);
    EXPECT_EQ(scrape.find("192.0.2.1"), std::string::npos);
    // Four alarms of four clocks: #4 is #3 again.
    size_t alarms = 0;
    for (const auto &[name, value] : series)
        alarms += name.starts_with("clockadmin_alarm_active{");
    EXPECT_EQ(alarms, 4u);
}

TEST(MetricsSnapshot, BeforeTheFirstReadingShowsTheWatchAloneAndNamesTheSiteAfterItsFolder)
{
    TemporaryFolder folder;
    // The byte \xff is allowed in a Linux file name but is never valid UTF-8.
    const std::string siteFolder = folder.File("二号楼 \xff");
    std::filesystem::create_directory(siteFolder);
    // The folder must exist before it can become the current directory, and MetricsSiteOf must be
    // called while it is, as an unnamed site takes its name from there.
    CurrentDirectory here(siteFolder);
    Site unnamed;
    const MetricsSite watch = MetricsSiteOf(unnamed, 30s, ReadAt);
    // The name keeps its raw byte here. Only the rendered labels below carry U+FFFD in its place.
    EXPECT_EQ(watch.Name, "二号楼 \xff");
    const std::string scrape = Scrape(WatchStartSnapshot(watch));
    EXPECT_EQ(CheckMetrics(scrape).Status, 0) << scrape;
    // Compared as a whole list, so the order is checked as well, and any further sample, such as a
    // reading timestamp before there was a reading, fails the test.
    const std::vector<std::pair<std::string, double>> expected = {
        {SeriesText("clockadmin_build_info", {{"site", "二号楼 \xef\xbf\xbd"}, {"version", "0.1"}}), 1},
        {SeriesText("clockadmin_watch_interval_seconds", {{"site", "二号楼 \xef\xbf\xbd"}}), 30},
        {SeriesText("clockadmin_watch_start_timestamp_seconds", {{"site", "二号楼 \xef\xbf\xbd"}}), 1772600000},
        {SeriesText("clockadmin_readings_total", {{"site", "二号楼 \xef\xbf\xbd"}}), 0},
    };
    EXPECT_EQ(ScrapeSamples(scrape), expected) << scrape;

    Site named;
    // The current directory is still the other folder, so this shows that a configured name goes
    // before the folder's.
    named.Settings.SiteName = "总部";
    EXPECT_EQ(MetricsSiteOf(named, 30s, ReadAt).Name, "总部");
}
