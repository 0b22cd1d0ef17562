#include "history/HistoryView.h"

#include "platform/Clock.h"
#include "site/HealthRule.h"
#include "site/Site.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace {

using TimePoint = std::chrono::system_clock::time_point;
using std::chrono::milliseconds;

// A stretch between two readings further apart than this many typical ones is a stretch nobody read.
constexpr int GapReadings = 3;
// The typical stretch between readings when the window has only one.
constexpr milliseconds LoneReadingSpan = std::chrono::seconds(60);

const char *const AnswerItem = "应答";

double AxisX(TimePoint moment)
{
    return static_cast<double>(std::chrono::duration_cast<milliseconds>(moment.time_since_epoch()).count());
}

struct Interval
{
    TimePoint From;
    TimePoint To;
};

// The stretches that the readings cover: from each reading to the next while they are not too far apart,
// and a typical stretch after the last one and after each before a gap (never past now).
std::vector<Interval> ReadStretches(std::vector<TimePoint> readings, TimePoint now)
{
    std::vector<Interval> stretches;
    if (readings.empty())
        return stretches;
    std::sort(readings.begin(), readings.end());
    std::vector<TimePoint::duration> gaps;
    gaps.reserve(readings.size());
    for (size_t i = 1; i < readings.size(); ++i)
        gaps.push_back(readings[i] - readings[i - 1]);
    TimePoint::duration typical = LoneReadingSpan;
    if (!gaps.empty()) {
        std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
        typical = std::max<TimePoint::duration>(gaps[gaps.size() / 2], milliseconds(1));
    }
    const TimePoint::duration limit = typical * GapReadings;
    for (size_t i = 0; i < readings.size(); ++i) {
        const bool nextIsNear = i + 1 < readings.size() && readings[i + 1] - readings[i] <= limit;
        const TimePoint to = nextIsNear ? readings[i + 1] : std::max(readings[i], std::min(readings[i] + typical, now));
        if (!stretches.empty() && stretches.back().To >= readings[i])
            stretches.back().To = std::max(stretches.back().To, to);
        else
            stretches.push_back({readings[i], to});
    }
    return stretches;
}

// How the clock answered over the read stretches: each answer state holds from its change to the next.
std::vector<AvailabilitySpan> AvailabilityOf(const ClockHistory &history, TimePoint from,
                                             const std::vector<Interval> &stretches)
{
    std::vector<AvailabilitySpan> spans;
    std::vector<StoredAnswerChange> answers = history.Answers;
    std::stable_sort(answers.begin(), answers.end(),
                     [](const StoredAnswerChange &a, const StoredAnswerChange &b) { return a.At < b.At; });
    size_t next = 0;
    for (size_t k = 0; k < answers.size(); ++k) {
        const TimePoint start = std::max(answers[k].At, from);
        const TimePoint end = k + 1 < answers.size() ? answers[k + 1].At : TimePoint::max();
        if (end <= start)
            continue;
        while (next < stretches.size() && stretches[next].To <= start)
            ++next;
        for (size_t s = next; s < stretches.size() && stretches[s].From < end; ++s) {
            const TimePoint spanFrom = std::max(start, stretches[s].From);
            const TimePoint spanTo = std::min(end, stretches[s].To);
            if (spanTo <= spanFrom)
                continue;
            if (!spans.empty() && spans.back().State == answers[k].State && spans.back().To == spanFrom)
                spans.back().To = spanTo;
            else
                spans.push_back({spanFrom, spanTo, answers[k].State});
        }
    }
    return spans;
}

struct Sample
{
    double X;
    double Y;
};

// A step line through the samples (in time order), up to end: each value holds until the next.
std::vector<PlotPoint> StepLine(const std::vector<Sample> &samples, double end)
{
    std::vector<PlotPoint> points;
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
std::vector<PlotPoint> ThinnedLine(const std::vector<Sample> &samples, double from, double end)
{
    constexpr size_t PointsPerStretch = 5;
    const size_t stretches = PlotPointBudget / PointsPerStretch;
    const double width = std::max(end - from, 1.0) / static_cast<double>(stretches);
    std::vector<PlotPoint> points;
    points.reserve(PlotPointBudget + 1);
    size_t i = 0;
    while (i < samples.size()) {
        const auto stretch = static_cast<size_t>(std::max(0.0, (samples[i].X - from) / width));
        const size_t first = i;
        size_t lowest = i, highest = i;
        while (i < samples.size() && static_cast<size_t>(std::max(0.0, (samples[i].X - from) / width)) == stretch) {
            if (samples[i].Y < samples[lowest].Y)
                lowest = i;
            if (samples[i].Y > samples[highest].Y)
                highest = i;
            ++i;
        }
        const size_t last = i - 1;
        if (first > 0)
            points.push_back({samples[first].X, samples[first - 1].Y});
        size_t kept[] = {first, std::min(lowest, highest), std::max(lowest, highest), last};
        for (size_t k = 0; k < 4; ++k)
            if (k == 0 || kept[k] != kept[k - 1])
                points.push_back({samples[kept[k]].X, samples[kept[k]].Y});
    }
    if (!samples.empty() && end > samples.back().X)
        points.push_back({end, samples.back().Y});
    return points;
}

ItemPlot PlotOf(std::string item, const std::vector<Sample> &samples, double from, double end)
{
    ItemPlot plot;
    plot.Item = std::move(item);
    plot.Changes = samples.size();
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
    std::snprintf(text, sizeof text, "%+.1f", seconds);
    return text;
}

// Each item's changes in the window, in the order the items first come.
struct ItemChanges
{
    std::string Item;
    std::vector<const StoredValueChange *> Changes;
};

std::vector<ItemChanges> ChangesByItem(const ClockHistory &history)
{
    std::vector<ItemChanges> items;
    std::unordered_map<std::string, size_t> index;
    for (const StoredValueChange &change : history.Changes) {
        auto [found, added] = index.try_emplace(change.Item, items.size());
        if (added)
            items.push_back({change.Item, {}});
        items[found->second].Changes.push_back(&change);
    }
    for (ItemChanges &item : items)
        std::stable_sort(item.Changes.begin(), item.Changes.end(),
                         [](const StoredValueChange *a, const StoredValueChange *b) { return a->At < b->At; });
    return items;
}

void AddRows(const ClockHistory &history, const std::vector<std::string> &offsetItems, TimePoint from,
             std::vector<HistoryRow> &rows)
{
    for (const StoredAnswerChange &answer : history.Answers) {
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
            HistoryRow row{HistoryRow::Kind::AlarmAcknowledged, alarm.Acknowledged->At, alarm.Item, {}, "确认 " + number,
                           "由 " + alarm.Acknowledged->By + " 确认"};
            if (!alarm.Acknowledged->Remark.empty())
                row.Note += "：" + alarm.Acknowledged->Remark;
            rows.push_back(std::move(row));
        }
        if (stored.Cleared && *stored.Cleared >= from)
            rows.push_back({HistoryRow::Kind::AlarmCleared, *stored.Cleared, alarm.Item, {}, "解除 " + number, {}});
    }
    // Newest first; of one moment the later event first (an alarm above the value that raised it).
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&rows](size_t a, size_t b) {
        return rows[a].At != rows[b].At ? rows[a].At > rows[b].At : a > b;
    });
    std::vector<HistoryRow> sorted;
    sorted.reserve(rows.size());
    for (const size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

} // namespace

std::optional<TimePoint> RangeStart(HistoryRange range, TimePoint now)
{
    for (const HistoryRangeChoice &choice : HistoryRanges)
        if (choice.Range == range && choice.Days > 0)
            return now - std::chrono::hours(24) * choice.Days;
    return std::nullopt;
}

const char *AnswerCaption(AnswerState state)
{
    switch (state) {
    case AnswerState::Answering:
        return "应答";
    case AnswerState::Partial:
        return "部分未知";
    case AnswerState::Silent:
        return "无应答";
    }
    return "";
}

HistoryView BuildHistoryView(const ClockHistory &history, const Site &site, std::optional<TimePoint> start,
                             TimePoint now)
{
    HistoryView view;
    view.Known = history.Known;
    view.To = now;
    if (start) {
        view.From = *start;
    } else {
        view.From = now;
        if (!history.Readings.empty())
            view.From = std::min(view.From, *std::min_element(history.Readings.begin(), history.Readings.end()));
        for (const StoredAnswerChange &answer : history.Answers)
            view.From = std::min(view.From, answer.At);
    }
    view.Readings = history.Readings.size();
    const std::vector<Interval> stretches = ReadStretches(history.Readings, now);
    view.Availability = AvailabilityOf(history, view.From, stretches);

    std::vector<std::string> offsetItems;
    for (const CatalogueItem &item : site.ColumnCatalogue)
        if (item.Rule && item.Rule->What == HealthRule::Kind::ClockOffset)
            offsetItems.push_back(item.ItemName);
    AddRows(history, offsetItems, view.From, view.Rows);
    if (stretches.empty())
        return view;

    // The lines end at the window's last reading: what came after it nobody knows.
    const double from = AxisX(view.From);
    const double end = AxisX(*std::max_element(history.Readings.begin(), history.Readings.end()));
    std::vector<ItemChanges> items = ChangesByItem(history);
    std::unordered_map<std::string, size_t> catalogueOrder;
    for (size_t i = 0; i < site.ColumnCatalogue.size(); ++i)
        catalogueOrder.try_emplace(site.ColumnCatalogue[i].ItemName, i);
    std::stable_sort(items.begin(), items.end(), [&](const ItemChanges &a, const ItemChanges &b) {
        const auto rank = [&](const std::string &item) {
            const auto found = catalogueOrder.find(item);
            return found == catalogueOrder.end() ? catalogueOrder.size() : found->second;
        };
        return rank(a.Item) < rank(b.Item);
    });
    for (const ItemChanges &item : items) {
        const bool offsetItem = std::find(offsetItems.begin(), offsetItems.end(), item.Item) != offsetItems.end();
        std::vector<Sample> samples;
        samples.reserve(item.Changes.size());
        bool numeric = true;
        for (const StoredValueChange *change : item.Changes) {
            const double x = std::max(AxisX(change->At), from);
            if (offsetItem) {
                if (change->OffsetSeconds)
                    samples.push_back({x, *change->OffsetSeconds});
                continue;
            }
            const std::optional<double> number = NumberOf(change->Value);
            if (!number) {
                numeric = false;
                break;
            }
            samples.push_back({x, *number});
        }
        if (offsetItem && !samples.empty())
            view.Offsets.push_back(PlotOf(item.Item, samples, from, end));
        else if (!offsetItem && numeric && !samples.empty())
            view.Plots.push_back(PlotOf(item.Item, samples, from, end));
    }
    return view;
}
