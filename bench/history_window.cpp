// Times a clock's window "历史记录" on a store of a site's readings: the store filled through
// CReadingHistory::Record as a watch of N clocks every 60 s for D days would fill it (most values the same
// reading after reading, each clock's time drifting away from this computer's and set right once a day,
// now and then a clock silent for a few readings or stopping part-way), then the window opened offscreen
// on a few clocks: how long until it shows the range (the store's load, the view's making and the charts'
// and table's showing), and the longest stretch of the user-interface thread meanwhile.
//
//   history_window [--clocks N] [--days D] [--interval S] [--store FILE] [--counter] [--opens K]
//
//   --store FILE  fills FILE when it does not exist yet and keeps it; a later run with the same FILE (and
//                 the same N, D and S) times the window without filling it again
//   --counter     one more item whose value changes at every reading (a counter, such as an uptime)
//   --picture PNG saves the first 30-day window as it is drawn

#include "ReadingBench.h"
#include "history/HistoryCharts.h"
#include "history/HistoryDlg.h"
#include "history/HistoryTableModel.h"
#include "platform/Clock.h"
#include "site/HealthRule.h"
#include "site/Site.h"
#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"

#include <QEventLoop>
#include <QLineSeries>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace std::chrono;
using TimePoint = system_clock::time_point;
using Steady = BenchClock;

// An empty StorePath asks for a temporary store that is removed at the end. Clocks, Days and
// IntervalSeconds also shape the site and the time range, so a kept store has to be used with the
// values it was filled with.
struct Options
{
    int Clocks = 500;
    int Days = 30;
    int IntervalSeconds = 60;
    std::string StorePath;
    bool Counter = false;
    int Opens = 5;
    std::string Picture;
};

Site BenchSite(const Options &options)
{
    Site site;
    for (int i = 0; i < options.Clocks; ++i)
        site.DeviceInventory.push_back(InventoryClock{
            "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1), std::to_string(1001 + i),
            "一号楼 " + std::to_string(i / 20 + 1) + " 层", std::to_string(i / 20 + 1) + "F", "", "", ""});
    // A null rule leaves the item without a health rule.
    const auto item = [](const char *name, int object, const char *rule) {
        return CatalogueItem{name, ".1.3.6.1.4.1.12.807.3.1.1.2." + std::to_string(object) + ".0", "1.0", 10,
                             rule ? ParseHealthRule(rule).Rule : std::nullopt};
    };
    // The order is shared with Fill, which gives each clock's values by position: a change here
    // needs the same change there.
    site.ColumnCatalogue = {
        item("时钟时间", 5, "时差±2"),    item("同步状态", 10, "=已同步|同步中"),
        item("亮度等级", 21, "0..20"),    item("主服务器地址", 2, nullptr),
        item("备服务器地址", 3, nullptr), item("同步周期", 18, nullptr),
        item("版面", 24, nullptr),        item("温度", 30, "-10..60"),
        item("软件版本", 19, nullptr),    item("倒计时", 20, nullptr),
    };
    // The counter comes last because Fill appends its value after the ten others.
    if (options.Counter)
        site.ColumnCatalogue.push_back(item("运行计数", 31, nullptr));
    return site;
}

// What each clock does over the readings: its drift, its silences and its occasional partial answers.
struct ClockPlan
{
    // Drawn once per clock, between -0.3 and 0.5, so some clocks run slow and others fast.
    double DriftPerHour = 0; // seconds
    int BaseOffset = 0;
    // The last silent reading, itself included; -1 lets the clock answer from reading 0.
    int SilentUntil = -1; // reading number
    int Brightness = 8;
    double Temperature = 25;
    bool Unsynchronised = false;
};

// Records every reading in order of time, from first onwards. The state of each clock is carried
// from reading to reading in its plan, so most values repeat. It stops at the first reading that
// the store refuses; took is set only on success.
bool Fill(const Options &options, const Site &site, TimePoint first, double &took)
{
    const Steady::time_point started = Steady::now();
    CHistoryStore store;
    std::string error;
    if (!store.Open(options.StorePath, HistoryAccess::ReadWrite, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    CReadingHistory history(store);
    // A fixed seed, so that the same options give the same course of drifts, silences and changes.
    std::mt19937 random(20260304);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<ClockPlan> plans(site.DeviceInventory.size());
    for (ClockPlan &plan : plans) {
        plan.DriftPerHour = unit(random) * 0.8 - 0.3;
        plan.BaseOffset = static_cast<int>(unit(random) * 3) - 1;
        plan.Brightness = 5 + static_cast<int>(unit(random) * 10);
        plan.Temperature = 20 + unit(random) * 10;
    }
    // Must be the same sum as in main, which works out first from it so that the last reading
    // falls on its last. 30 days at 60 s make 43200 readings.
    const int readings = options.Days * 86400 / options.IntervalSeconds;
    for (int r = 0; r < readings; ++r) {
        const TimePoint at = first + seconds(static_cast<int64_t>(r) * options.IntervalSeconds);
        const TimePoint readAt = at + seconds(1);
        const std::time_t readSeconds = system_clock::to_time_t(readAt);
        // Counted from midnight UTC, as time_t has no time zone. The drift starts again from the
        // clock's base offset at that moment, which is how the daily correction comes about.
        const double hoursSinceMidnight = static_cast<double>(readSeconds % 86400) / 3600;
        // Clocks with the same offset show the same text within a reading, so each offset is
        // formatted once instead of once per clock. The map belongs to one reading, since the next
        // has another time.
        std::unordered_map<int, std::string> timeTexts;
        SiteReading reading;
        reading.Started = at;
        reading.Clocks.resize(site.DeviceInventory.size());
        for (size_t i = 0; i < plans.size(); ++i) {
            ClockPlan &plan = plans[i];
            // About once in three days a clock is silent for 3 to 20 readings; once a day one stops part-way.
            if (plan.SilentUntil < r && unit(random) < options.IntervalSeconds / (3.0 * 86400))
                plan.SilentUntil = r + 3 + static_cast<int>(unit(random) * 17);
            ClockReading clock;
            clock.ReadAt = readAt;
            // With SilentUntil at 108, reading 108 is still silent and 109 may answer. The jump
            // past the rest leaves status, brightness and temperature where they were until the
            // clock answers again.
            if (r <= plan.SilentUntil) {
                // Item 0 failed and no values: the clock gave no answer at all.
                clock.FailedItem = 0;
                reading.Clocks[i] = std::move(clock);
                continue;
            }
            // At 60 s this comes up in one reading of 360, about four times a day. An
            // unsynchronised clock then recovers for certain; a synchronised one loses its state
            // half the time.
            if (unit(random) < options.IntervalSeconds / 86400.0 * 4)
                plan.Unsynchronised = !plan.Unsynchronised && unit(random) < 0.5;
            // About once in two days. The new level is drawn afresh from 5 to 14 and may equal the
            // old one.
            if (unit(random) < options.IntervalSeconds / 86400.0 * 0.5)
                plan.Brightness = 5 + static_cast<int>(unit(random) * 10);
            // Around every ten minutes the temperature takes a step of half a degree up or down.
            // From an interval of 600 s on, it does so at every reading.
            if (unit(random) < options.IntervalSeconds / 600.0)
                plan.Temperature += unit(random) < 0.5 ? -0.5 : 0.5;
            // floor rounds down for slow clocks too: a base of 1 with -0.25 s an hour, ten hours
            // after midnight, gives 1 + floor(-2.5) = -2 seconds.
            const int offset = plan.BaseOffset + static_cast<int>(std::floor(plan.DriftPerHour * hoursSinceMidnight));
            // try_emplace adds an empty text only when the offset is new, and added tells whether
            // it still has to be formatted.
            auto [text, added] = timeTexts.try_emplace(offset);
            if (added)
                text->second = FormatLocalTime(readAt + seconds(offset), "%Y-%m-%d %H:%M:%S");
            char temperature[16];
            std::snprintf(temperature, sizeof temperature, "%.1f", plan.Temperature);
            clock.Values = {text->second,
                            plan.Unsynchronised ? "未同步" : "已同步",
                            std::to_string(plan.Brightness),
                            "10.1.0.1",
                            "10.1.0.2",
                            "600",
                            "3",
                            temperature,
                            "V2.3.1",
                            "距离开幕还有 12 天"};
            // Grows by 6000 a reading at 60 s, the same for every clock. The 64-bit product
            // matters past 248 days, where it would no longer fit in an int.
            if (options.Counter)
                clock.Values.push_back(std::to_string(static_cast<int64_t>(r) * options.IntervalSeconds * 100));
            // About once a day a clock answers items 0 to 3 only. FailedItem is the index of the
            // first one missing, so it equals the number of values kept.
            if (unit(random) < options.IntervalSeconds / 86400.0) {
                clock.Values.resize(4);
                clock.FailedItem = 4;
            }
            reading.Clocks[i] = std::move(clock);
        }
        ReadingRun run{ReadingProgram::Console, ReadingPurpose::Watch, ReadingOutcome::Complete, readAt + seconds(2)};
        RecordedReading recorded;
        if (!history.Record(site, reading, run, recorded, error)) {
            std::fprintf(stderr, "reading %d: %s\n", r, error.c_str());
            return false;
        }
        // Progress goes to standard error, which keeps the results on standard output by
        // themselves.
        if (r % 2000 == 0 && r > 0)
            std::fprintf(stderr, "  %d/%d readings recorded (%.0f s)\n", r, readings, Seconds(Steady::now() - started));
    }
    took = Seconds(Steady::now() - started);
    return true;
}

// Runs a nested event loop for the given time, so that paints and the tick timer of OpenTimed are
// served; a plain sleep would hold them up.
void ProcessEventsFor(milliseconds time)
{
    QEventLoop waiting;
    QTimer::singleShot(time, &waiting, &QEventLoop::quit);
    waiting.exec();
}

struct Opened
{
    double Shown = 0; // ms from the window's making to its first view shown
    // The window's own account of its load, in milliseconds; Shown is measured from outside.
    double Store = 0, View = 0, Show = 0;
    double LongestGap = 0, LongestEvent = 0;
    size_t Rows = 0, Plots = 0, Points = 0;
};

// Opens one window, waits for its data, gives it time to paint and reads off the figures. The gap
// comes from a timer on the user-interface thread: whatever keeps that thread busy also delays the
// next tick.
Opened OpenTimed(std::shared_ptr<const Site> site, size_t clock, const std::string &path, HistoryRange range,
                 const std::string &picture)
{
    // The cast holds because main creates a TimingApplication as the one application object.
    auto &application = *static_cast<TimingApplication *>(QCoreApplication::instance());
    // Clears the longest event of the window before, so that LongestEvent belongs to this one.
    application.Forget();
    Opened opened;
    QTimer ticks;
    Steady::time_point lastTick = Steady::now();
    Steady::duration longestGap{};
    // A stretch is counted when the next tick gets through, so the event loop has to run again
    // after the work. An idle thread already shows about 2 ms, the timer's period.
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const Steady::time_point now = Steady::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticks.start(2);
    const Steady::time_point start = Steady::now();
    CHistoryDlg window(site, clock, path, range);
    window.show();
    QEventLoop waiting;
    QObject::connect(&window, &CHistoryDlg::Loaded, &waiting, &QEventLoop::quit);
    // Only Loaded ends this loop, so it is entered only while a load is under way. The connection
    // is made first, so that the signal finds its receiver.
    if (window.IsLoading())
        waiting.exec();
    // Taken before the wait for painting, whose 300 ms would otherwise be part of it. The gap and
    // the longest event do cover that wait.
    opened.Shown = Milliseconds(Steady::now() - start);
    // The first paint of the charts and the table.
    ProcessEventsFor(milliseconds(300));
    if (!picture.empty()) {
        // Tall enough for every chart.
        window.resize(1000, 1000);
        ProcessEventsFor(milliseconds(300));
        // No tick runs between this and the reading of the gap, so grabbing and saving stay out of
        // it; the resize and its repaint are in it.
        window.grab().save(QString::fromStdString(picture));
    }
    opened.LongestGap = Milliseconds(longestGap);
    opened.LongestEvent = Milliseconds(application.Longest);
    const HistoryTimings timings = window.LastTimings();
    opened.Store = static_cast<double>(timings.Store.count()) / 1000;
    opened.View = static_cast<double>(timings.View.count()) / 1000;
    opened.Show = static_cast<double>(timings.Show.count()) / 1000;
    opened.Rows = static_cast<size_t>(window.Model().rowCount());
    opened.Plots = window.Charts().ItemViews().size();
    // Points adds up the item plots and the offset plots, while Plots counts the item views of the
    // charts.
    for (const ItemPlot &plot : window.View().Plots)
        opened.Points += plot.Points.size();
    for (const ItemPlot &plot : window.View().Offsets)
        opened.Points += plot.Points.size();
    // A clock the store doesn't know is reported, yet its row is still printed.
    if (!window.View().Known)
        std::fprintf(stderr, "clock %zu: %s\n", clock, window.StatusText().toStdString().c_str());
    return opened;
}

bool ParseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        // Takes the next argument and moves i past it. The name is compared first, so an argument
        // is used up only by the option it belongs to. At the end of the line it gives null, no
        // branch matches, and parsing fails.
        const auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        const char *v = nullptr;
        if (!std::strcmp(argv[i], "--clocks") && (v = value()))
            options.Clocks = std::atoi(v);
        else if (!std::strcmp(argv[i], "--days") && (v = value()))
            options.Days = std::atoi(v);
        else if (!std::strcmp(argv[i], "--interval") && (v = value()))
            options.IntervalSeconds = std::atoi(v);
        else if (!std::strcmp(argv[i], "--store") && (v = value()))
            options.StorePath = v;
        else if (!std::strcmp(argv[i], "--opens") && (v = value()))
            options.Opens = std::atoi(v);
        else if (!std::strcmp(argv[i], "--picture") && (v = value()))
            options.Picture = v;
        else if (!std::strcmp(argv[i], "--counter"))
            options.Counter = true;
        else
            return false;
    }
    // atoi turns text that isn't a number into 0, which is refused here. This also keeps the
    // division by the interval and the remainder by the number of clocks defined.
    return options.Clocks > 0 && options.Days > 0 && options.IntervalSeconds > 0 && options.Opens > 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application is made, as Qt picks its platform then. The final 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TimingApplication application(argc, argv);
    Options options;
    // Runs after the application's constructor, which has removed Qt's own options from argc and
    // argv.
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: history_window [--clocks N] [--days D] [--interval S] [--store FILE] [--counter] "
                     "[--opens K] [--picture PNG]\n");
        return 2;
    }
    // Stays empty when a store was named, and that decides at the end whether anything is deleted.
    std::filesystem::path temporary;
    if (options.StorePath.empty()) {
        char folder[] = "/tmp/history-window-XXXXXX";
        if (!mkdtemp(folder))
            return 1;
        temporary = folder;
        options.StorePath = (temporary / HistoryFileName).string();
    }
    const auto site = std::make_shared<const Site>(BenchSite(options));
    // The readings end a minute ago, on a whole second, so that the 30-day window holds all of them.
    const TimePoint last = time_point_cast<seconds>(system_clock::now()) - seconds(60);
    const int readings = options.Days * 86400 / options.IntervalSeconds;
    // There is one interval fewer than there are readings: 43200 at 60 s start 43199 minutes
    // before last, just inside 30 days.
    const TimePoint first = last - seconds(static_cast<int64_t>(readings - 1) * options.IntervalSeconds);
    if (!std::filesystem::exists(options.StorePath)) {
        std::printf("filling %s: %d clocks x %zu items, %d readings every %d s\n", options.StorePath.c_str(),
                    options.Clocks, site->ColumnCatalogue.size(), readings, options.IntervalSeconds);
        // The filling can take long, and a buffered line would appear only after it.
        std::fflush(stdout);
        double took = 0;
        if (!Fill(options, *site, first, took))
            return 1;
        std::error_code ignored;
        std::printf("filled in %.0f s (%.1f ms a reading), store %.1f MiB (with its -wal)\n", took,
                    took * 1e3 / readings,
                    static_cast<double>(std::filesystem::file_size(options.StorePath)
                                        + std::filesystem::file_size(options.StorePath + "-wal", ignored))
                        / 1048576);
    } else {
        std::printf("timing the store %s as it is\n", options.StorePath.c_str());
    }

    std::printf("%-6s %-6s %9s %9s %8s %8s %9s %9s %7s %6s %7s\n", "clock", "range", "shown ms", "store ms", "view ms",
                "show ms", "UI gap ms", "event ms", "rows", "plots", "points");
    double worstShown = 0, worstGap = 0;
    for (int k = 0; k < options.Opens; ++k) {
        // Spreads the windows over the site: with 500 clocks they open 13, 110, 207, 304 and 401.
        const size_t clock = (static_cast<size_t>(k) * 97 + 13) % site->DeviceInventory.size();
        for (const HistoryRange range : {HistoryRange::Month, HistoryRange::Day}) {
            const bool pictured = k == 0 && range == HistoryRange::Month;
            const Opened opened = OpenTimed(site, clock, options.StorePath, range, pictured ? options.Picture : "");
            std::printf("%-6zu %-6s %9.1f %9.1f %8.1f %8.1f %9.1f %9.1f %7zu %6zu %7zu\n", clock,
                        range == HistoryRange::Month ? "30d" : "1d", opened.Shown, opened.Store, opened.View,
                        opened.Show, opened.LongestGap, opened.LongestEvent, opened.Rows, opened.Plots, opened.Points);
            std::fflush(stdout);
            // The closing line speaks of the 30-day window, so the one-day figures stay out of the
            // worst values.
            if (range == HistoryRange::Month) {
                worstShown = std::max(worstShown, opened.Shown);
                worstGap = std::max(worstGap, opened.LongestGap);
            }
        }
    }
    // The peak is that of the whole process, so a run that also filled the store includes the
    // filling.
    std::printf(
        "30-day window: shown within %.1f ms at worst, longest user-interface stretch %.1f ms; peak memory %.1f MiB\n",
        worstShown, worstGap, PeakResidentMiB());
    if (!temporary.empty())
        std::filesystem::remove_all(temporary);
    return 0;
}
