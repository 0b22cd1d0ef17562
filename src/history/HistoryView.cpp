/*
 * Turns one clock's stored history into what its window draws: the time axis, the availability
 * spans, the step lines and the table's rows. BuildHistoryView first settles where the axis begins
 * and where the lines end, then hands those two moments to the helpers, so that spans and plots
 * share the same bounds. The helpers keep no state between calls. Values are grouped by item and
 * sorted by time before a line is made of them, because both line builders rely on that order.
 */
#include "history/HistoryView.h"

#include "platform/Clock.h"
#include "site/HealthRule.h"
#include "site/RecordColumns.h"
#include "site/Site.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

using TimePoint = std::chrono::system_clock::time_point;
using std::chrono::milliseconds;

const char *const AnswerItem = "应答";

// How the clock answered: each state from its change to the next, the last up to end.
std::vector<AvailabilitySpan> AvailabilityOf(const ClockHistory &history, TimePoint from, TimePoint end)
{
    std::vector<AvailabilitySpan> spans;
    const std::vector<StoredAnswerChange> &answers = history.Answers;
    for (size_t k = 0; k < answers.size(); ++k) {
        // Takes the answers as being in time order. With a window from 10:00, an end of 15:00 and
        // answers at 09:00 and 12:00, the spans are 10:00 to 12:00 and 12:00 to 15:00.
        const TimePoint spanFrom = std::max(answers[k].At, from);
        const TimePoint spanTo = k + 1 < answers.size() ? std::min(answers[k + 1].At, end) : end;
        // A state replaced before the window began ends before it starts and is dropped, as is one
        // of no length. The last state is kept even at no length, so a change found by the very
        // last reading still gets its span.
        if (spanTo < spanFrom || (spanTo == spanFrom && k + 1 < answers.size()))
            continue;
        // Equal neighbours become one span, also when a span of no length between them was
        // dropped.
        if (!spans.empty() && spans.back().State == answers[k].State)
            spans.back().To = spanTo;
        else
            spans.push_back({spanFrom, spanTo, answers[k].State});
    }
    return spans;
}

// A step line through the samples (in time order), up to end: each value holds until the next.
std::vector<PlotPoint> StepLine(const std::vector<PlotPoint> &samples, double end)
{
    std::vector<PlotPoint> points;
    // An exact upper bound: one point for the first sample, two for each later one and one at the
    // end. Samples (0, 5) and (10, 7) with end 20 give (0, 5), (10, 5), (10, 7), (20, 7).
    points.reserve(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i > 0)
            points.push_back({samples[i].X, samples[i - 1].Y});
        points.push_back({samples[i].X, samples[i].Y});
    }
    if (!samples.empty() && end > samples.back().X)
        points.push_back({end, samples.back().Y});
    return points;
}

// A line of too many changes for the window: in each of its stretches the step into it, then its first,
// lowest, highest and last value in the order they came.
std::vector<PlotPoint> ThinnedLine(const std::vector<PlotPoint> &samples, double from, double end)
{
    // The step into a stretch and up to four kept values. The 800 stretches stay within 4000
    // points even with the closing one, since the first stretch has no step into it: 4 + 799 * 5 +
    // 1.
    constexpr size_t PointsPerStretch = 5;
    const size_t stretches = PlotPointBudget / PointsPerStretch;
    // The span counts as at least 1 ms, so the width is not zero when the window begins where the
    // lines end.
    const double width = std::max(end - from, 1.0) / static_cast<double>(stretches);
    const auto stretchOf = [&](const PlotPoint &sample) {
        // A sample exactly at end would fall into stretch 800 and is put into 799, the last.
        // Negative distances are raised to zero before the cast, because converting a negative
        // double to size_t is undefined.
        return std::min(static_cast<size_t>(std::max(0.0, (sample.X - from) / width)), stretches - 1);
    };
    std::vector<PlotPoint> points;
    points.reserve(PlotPointBudget + 1);
    size_t i = 0;
    while (i < samples.size()) {
        const size_t stretch = stretchOf(samples[i]);
        const size_t first = i;
        size_t lowest = i, highest = i;
        while (i < samples.size() && stretchOf(samples[i]) == stretch) {
            if (samples[i].Y < samples[lowest].Y)
                lowest = i;
            if (samples[i].Y > samples[highest].Y)
                highest = i;
            ++i;
        }
        // The inner loop takes at least the sample it began with, so last is not before first and
        // the outer loop moves on.
        const size_t last = i - 1;
        if (first > 0)
            points.push_back({samples[first].X, samples[first - 1].Y});
        // The indexes never decrease along this array, so equal ones are neighbours and comparing
        // with the previous one is enough to drop repeats. Values 3, 9, 1, 4 keep all four in that
        // order; a stretch of one sample keeps one point.
        size_t kept[] = {first, std::min(lowest, highest), std::max(lowest, highest), last};
        for (size_t k = 0; k < 4; ++k)
            if (k == 0 || kept[k] != kept[k - 1])
                points.push_back({samples[kept[k]].X, samples[kept[k]].Y});
    }
    if (!samples.empty() && end > samples.back().X)
        points.push_back({end, samples.back().Y});
    return points;
}

ItemPlot PlotOf(std::string item, const std::vector<PlotPoint> &samples, double from, double end)
{
    ItemPlot plot;
    plot.Item = std::move(item);
    plot.Changes = samples.size();
    // A plain step line needs up to two points a sample, so up to 2000 samples are drawn in full
    // and thinning starts at 2001. Changes above keeps the full count either way.
    plot.Points = samples.size() * 2 <= PlotPointBudget ? StepLine(samples, end) : ThinnedLine(samples, from, end);
    return plot;
}

std::string TimeText(TimePoint moment)
{
    return FormatLocalTime(moment, "%Y-%m-%d %H:%M:%S");
}

std::string SecondsText(double seconds)
{
    char text[32];
    // The sign is written for positive offsets too: 12.34 becomes "+12.3" and -2 becomes "-2.0".
    std::snprintf(text, sizeof text, "%+.1f", seconds);
    return text;
}

// Each item's changes in the window, in the order the items first come.
struct ItemChanges
{
    std::string Item;
    // These point into the ClockHistory passed to ChangesByItem, which must outlive them
    // unchanged.
    std::vector<const StoredValueChange *> Changes;
};

std::vector<ItemChanges> ChangesByItem(const ClockHistory &history)
{
    std::vector<ItemChanges> items;
    std::unordered_map<std::string, size_t> index;
    for (const StoredValueChange &change : history.Changes) {
        // For a new item, items.size() is the position that the push below fills.
        auto [found, added] = index.try_emplace(change.Item, items.size());
        if (added)
            items.push_back({change.Item, {}});
        items[found->second].Changes.push_back(&change);
    }
    // Stable, so changes of the same moment keep the store's order and the later one sets the
    // value that holds on.
    for (ItemChanges &item : items)
        std::stable_sort(item.Changes.begin(), item.Changes.end(),
                         [](const StoredValueChange *a, const StoredValueChange *b) { return a->At < b->At; });
    return items;
}

void AddRows(const ClockHistory &history, const std::vector<std::string> &offsetItems, TimePoint from,
             std::vector<HistoryRow> &rows)
{
    for (const StoredAnswerChange &answer : history.Answers) {
        // An entry from before the window tells the state in force when it opens. It serves the
        // lines but is no event of the window, so it gets no row.
        if (answer.At < from)
            continue;
        HistoryRow row{HistoryRow::Kind::Answer, answer.At, AnswerItem, AnswerCaption(answer.State), {}, {}};
        if (answer.State == AnswerState::Silent && answer.LastAnswer)
            row.Note = "最后应答 " + TimeText(*answer.LastAnswer);
        rows.push_back(std::move(row));
    }
    for (const StoredValueChange &change : history.Changes) {
        if (change.At < from)
            continue;
        HistoryRow row{HistoryRow::Kind::Value, change.At, change.Item, change.Value, "变化", {}};
        const bool offsetItem = std::find(offsetItems.begin(), offsetItems.end(), change.Item) != offsetItems.end();
        if (offsetItem && change.OffsetSeconds)
            row.Note = "时差 " + SecondsText(*change.OffsetSeconds) + " 秒";
        rows.push_back(std::move(row));
    }
    // An alarm gives up to three rows, each tested against the window by its own time: one raised
    // before the window and cleared inside it shows only its clearing.
    for (const StoredAlarm &stored : history.Alarms) {
        const Alarm &alarm = stored.Subject;
        const std::string number = "#" + std::to_string(alarm.Id);
        if (alarm.Since >= from) {
            HistoryRow row{HistoryRow::Kind::AlarmRaised, alarm.Since, alarm.Item, alarm.Value, "告警 " + number, {}};
            if (!alarm.Rule.empty())
                row.Note = "条件 " + alarm.Rule;
            rows.push_back(std::move(row));
        }
        if (alarm.Acknowledged && alarm.Acknowledged->At >= from) {
            HistoryRow row{
                HistoryRow::Kind::AlarmAcknowledged,     alarm.Acknowledged->At, alarm.Item, {}, "确认 " + number,
                "由 " + alarm.Acknowledged->By + " 确认"};
            if (!alarm.Acknowledged->Remark.empty())
                row.Note += "：" + alarm.Acknowledged->Remark;
            rows.push_back(std::move(row));
        }
        if (stored.Cleared && *stored.Cleared >= from)
            rows.push_back({HistoryRow::Kind::AlarmCleared, *stored.Cleared, alarm.Item, {}, "解除 " + number, {}});
    }
    // Newest first; of one moment the later event first (an alarm above the value that raised it).
    std::reverse(rows.begin(), rows.end());
    // Must be stable: the reversal above has put the later-added row of each moment first, and an
    // unstable sort could lose that.
    std::stable_sort(rows.begin(), rows.end(), [](const HistoryRow &a, const HistoryRow &b) { return a.At > b.At; });
}

} // namespace

double AxisX(TimePoint moment)
{
    return static_cast<double>(std::chrono::duration_cast<milliseconds>(moment.time_since_epoch()).count());
}

std::optional<TimePoint> RangeStart(HistoryRange range, TimePoint now)
{
    // Days are counted as 24 hours each, so Week begins 168 hours before now, not at a midnight.
    // The choice with 0 days falls through to none.
    for (const HistoryRangeChoice &choice : HistoryRanges)
        if (choice.Range == range && choice.Days > 0)
            return now - std::chrono::hours(24) * choice.Days;
    return std::nullopt;
}

HistoryView BuildHistoryView(const ClockHistory &history, const Site &site, std::optional<TimePoint> start,
                             TimePoint now)
{
    HistoryView view;
    view.Known = history.Known;
    view.To = now;
    // A clock's value and answer come a little after its reading started: the lines run to the latest of them.
    std::optional<TimePoint> end = history.LatestReading;
    // end stays empty only when there is no reading, no change and no answer.
    for (const StoredValueChange &change : history.Changes)
        end = std::max(end.value_or(change.At), change.At);
    for (const StoredAnswerChange &answer : history.Answers)
        end = std::max(end.value_or(answer.At), answer.At);
    // The axis begins with the range, or with the clock's first record when the store is younger.
    view.From = end ? std::min(*end, now) : now;
    for (const StoredValueChange &change : history.Changes)
        view.From = std::min(view.From, change.At);
    for (const StoredAnswerChange &answer : history.Answers)
        view.From = std::min(view.From, answer.At);
    const bool recorded = !history.Changes.empty() || !history.Answers.empty();
    // The later of the two wins: records reaching back beyond the start do not widen the window.
    // Without any record the axis still covers the range asked for.
    if (start && (!recorded || *start > view.From))
        view.From = *start;
    if (history.LatestReading && *history.LatestReading >= view.From)
        view.LatestReading = history.LatestReading;

    // The store names each item as the record's column; the catalogue's entry j is column 7 + j.
    const std::vector<std::string> columns = RecordColumnNames(site);
    std::unordered_map<std::string, size_t> catalogueOrder;
    std::vector<std::string> offsetItems;
    for (size_t j = 0; j < site.ColumnCatalogue.size() && InventoryFieldCount + j < columns.size(); ++j) {
        const std::string &name = columns[InventoryFieldCount + j];
        // A name that comes twice keeps its first place.
        catalogueOrder.try_emplace(name, j);
        const std::optional<HealthRule> &rule = site.ColumnCatalogue[j].Rule;
        if (rule && rule->What == HealthRule::Kind::ClockOffset)
            offsetItems.push_back(name);
    }
    // Done before the return below, since an alarm may be acknowledged inside the window although
    // the store's last record is older than it.
    AddRows(history, offsetItems, view.From, view.Rows);
    if (!end || *end < view.From)
        return view;
    view.Availability = AvailabilityOf(history, view.From, *end);

    const double from = AxisX(view.From);
    const double lineEnd = AxisX(*end);
    std::vector<ItemChanges> items = ChangesByItem(history);
    // Items outside the catalogue share the highest rank, and the stable sort leaves them in the
    // order they first came.
    std::stable_sort(items.begin(), items.end(), [&](const ItemChanges &a, const ItemChanges &b) {
        const auto rank = [&](const std::string &item) {
            const auto found = catalogueOrder.find(item);
            return found == catalogueOrder.end() ? catalogueOrder.size() : found->second;
        };
        return rank(a.Item) < rank(b.Item);
    });
    for (const ItemChanges &item : items) {
        const bool offsetItem = std::find(offsetItems.begin(), offsetItems.end(), item.Item) != offsetItems.end();
        std::vector<PlotPoint> samples;
        samples.reserve(item.Changes.size());
        bool numeric = true;
        for (const StoredValueChange *change : item.Changes) {
            // A value from before the window still held when it opened, so its point moves to the
            // left edge.
            const double x = std::max(AxisX(change->At), from);
            if (offsetItem) {
                // A change without an offset is passed over, and the previous offset holds across
                // it.
                if (change->OffsetSeconds)
                    samples.push_back({x, *change->OffsetSeconds});
                continue;
            }
            const std::optional<double> number = NumberOf(change->Value);
            if (!number) {
                // One value that is no number rules out the whole item. Samples gathered before it
                // remain, which is why the test below looks at numeric as well.
                numeric = false;
                break;
            }
            samples.push_back({x, *number});
        }
        if (samples.empty() || (!offsetItem && !numeric))
            continue;
        (offsetItem ? view.Offsets : view.Plots).push_back(PlotOf(item.Item, samples, from, lineEnd));
    }
    return view;
}
