/*
 * Builds clock histories in memory and checks what BuildHistoryView makes of them, without a store
 * or a window. A test fills Changes and LatestReading on top of one answer at Start, passes the
 * history with a site and a stretch of time, and examines the plots, offsets and table rows of the
 * view. The cases cover thinning a long line, deciding which items are plotted, and the order and
 * naming of items.
 */
#include "HistoryTestSite.h"
#include "history/HistoryView.h"
#include "site/HealthRule.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::chrono;
using TimePoint = system_clock::time_point;

namespace {

// Thirty days back, in whole seconds, and fixed once for the program, so histories and expected
// points share it.
const TimePoint Start = time_point_cast<seconds>(system_clock::now()) - hours(24 * 30);

double X(TimePoint moment)
{
    return static_cast<double>(duration_cast<milliseconds>(moment.time_since_epoch()).count());
}

// A clock that answered at every change, its history from Start on.
ClockHistory AnsweringClock()
{
    ClockHistory history;
    history.Known = true;
    history.Answers.push_back({1, Start, AnswerState::Answering, std::nullopt});
    return history;
}

} // namespace

TEST(HistoryView, ALineOfMoreChangesThanTheWindowHasRoomForKeepsItsPeaksAndEnds)
{
    // A counter read every minute for 30 days, with one peak and one trough.
    ClockHistory history = AnsweringClock();
    // 30 days of 24 × 60 minutes.
    const int readings = 43200;
    for (int r = 0; r < readings; ++r) {
        // Apart from the two outliers the value equals the reading's number. 900000 is far above
        // the highest, 43199, and -5 is below the first, 0, so both are true extremes of the line.
        const int value = r == 20000 ? 900000 : r == 30000 ? -5 : r;
        history.Changes.push_back({r + 1, Start + minutes(r), "亮度", std::to_string(value), std::nullopt});
    }
    history.LatestReading = Start + minutes(readings - 1);
    const HistoryView view = BuildHistoryView(history, HistorySite(1), Start, Start + minutes(readings));

    ASSERT_EQ(view.Plots.size(), 1u);
    const ItemPlot &plot = view.Plots[0];
    // Counts the changes before thinning, not the points that are left.
    EXPECT_EQ(plot.Changes, static_cast<size_t>(readings));
    // The upper bound allows one point beyond the budget; the lower one catches a thinning that
    // throws away far more than it needs to.
    EXPECT_LE(plot.Points.size(), PlotPointBudget + 1);
    EXPECT_GT(plot.Points.size(), PlotPointBudget / 2);
    EXPECT_EQ(plot.Points.front(), (PlotPoint{X(Start), 0}));
    EXPECT_EQ(plot.Points.back(), (PlotPoint{X(Start + minutes(readings - 1)), readings - 1}));
    const auto has = [&](PlotPoint point) {
        return std::find(plot.Points.begin(), plot.Points.end(), point) != plot.Points.end();
    };
    EXPECT_TRUE(has({X(Start + minutes(20000)), 900000}));
    EXPECT_TRUE(has({X(Start + minutes(30000)), -5}));
    // The kept extremes must stand at their own place in time, not be added at the end.
    EXPECT_TRUE(std::is_sorted(plot.Points.begin(), plot.Points.end(),
                               [](const PlotPoint &a, const PlotPoint &b) { return a.X < b.X; }));
}

TEST(HistoryView, AnItemIsPlottedWhenEveryValueInTheWindowIsANumber)
{
    struct Case
    {
        const char *Name;
        // Signs, decimals and surrounding blanks still make a number; an exponent or an empty text
        // does not.
        std::vector<std::string> Values;
        bool Plotted;
    };
    const Case cases[] = {
        {"whole numbers", {"5", "7", "-3"}, true},
        {"decimals and blanks", {"12.5", " 3 ", "+4"}, true},
        {"a text among them", {"5", "未同步", "7"}, false},
        {"an exponent", {"5", "1e3"}, false},
        {"empty text", {"5", ""}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ClockHistory history = AnsweringClock();
        for (size_t i = 0; i < c.Values.size(); ++i)
            history.Changes.push_back({static_cast<int64_t>(i + 1), Start + minutes(i), "亮度", c.Values[i],
                                       std::nullopt});
        // One minute after the last change: three values at minutes 0, 1 and 2 give minute 3.
        history.LatestReading = Start + minutes(c.Values.size());
        const HistoryView view = BuildHistoryView(history, HistorySite(1), Start, Start + hours(1));
        // A single value that is no number takes the whole item off the plots. The table has one
        // row more than there are values, for the answer at Start: three values make four rows.
        EXPECT_EQ(view.Plots.size(), c.Plotted ? 1u : 0u);
        // Every change is in the table all the same.
        EXPECT_EQ(view.Rows.size(), c.Values.size() + 1);
    }
}

TEST(HistoryView, ItemsAreTheRecordsColumnsInCatalogueOrderTheirRulesFromTheCatalogue)
{
    // Two items named 状态: the store names the second as the record does, "状态_2"; it has the 时差 rule.
    Site site = HistorySite(1);
    // The name now stands twice in the catalogue, and the later entry is the one known as 状态_2.
    site.ColumnCatalogue[2].ItemName = "状态";
    ClockHistory history = AnsweringClock();
    const auto change = [&](const char *item, const char *value, std::optional<double> offset = std::nullopt) {
        history.Changes.push_back({1, Start, item, value, offset});
    };
    // Added out of catalogue order and all at one moment, so neither insertion nor time can
    // produce the order expected below.
    change("旧项目", "4");
    change("状态_2", ClockTimeText(Start, 2).c_str(), 2.0);
    change("亮度", "8");
    change("状态", "已同步");
    history.LatestReading = Start + minutes(1);
    const HistoryView view = BuildHistoryView(history, site, Start, Start + hours(1));

    ASSERT_EQ(view.Offsets.size(), 1u);
    EXPECT_EQ(view.Offsets[0].Item, "状态_2");
    // A single offset makes two points: where it was read, and the same value held until the
    // latest reading.
    EXPECT_EQ(view.Offsets[0].Points, (std::vector<PlotPoint>{{X(Start), 2}, {X(Start + minutes(1)), 2}}));
    // 状态 is missing because it is text, 状态_2 because it is drawn as an offset.
    std::vector<std::string> plotted;
    for (const ItemPlot &plot : view.Plots)
        plotted.push_back(plot.Item);
    // An item that the catalogue no longer has comes after the catalogue's.
    EXPECT_EQ(plotted, (std::vector<std::string>{"亮度", "旧项目"}));
    const auto offsetRow = std::find_if(view.Rows.begin(), view.Rows.end(),
                                        [](const HistoryRow &row) { return row.Item == "状态_2"; });
    ASSERT_NE(offsetRow, view.Rows.end());
    EXPECT_EQ(offsetRow->Note, "时差 +2.0 秒");
}
