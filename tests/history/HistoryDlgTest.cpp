/*
 * Drives the history window against a store file in a temporary folder and compares its title,
 * status text, chart points and table rows with exact expected values. The fixture writes readings
 * and alarm events through its own writer, and the windows are handed the file's path. Loading
 * runs beside the event loop, so a test waits on IsLoading, on the Loaded signal or on a chart
 * line before it reads the window. One moment, taken when the fixture is built, feeds both the
 * fixed clock and the expected points, which is why they can be compared for equality.
 */
#include "FixedClock.h"
#include "GuiWait.h"
#include "HistoryTestSite.h"
#include "TestSupport.h"
#include "history/HistoryCharts.h"
#include "history/HistoryDlg.h"
#include "history/HistoryTableModel.h"
#include "history/HistoryWindows.h"
#include "platform/Clock.h"
#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"

#include <QAbstractButton>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono;
using TimePoint = system_clock::time_point;

namespace {

// Milliseconds since the epoch, the unit of the charts' x axis. Such counts are far below 2^53, so
// a double holds them exactly and points can be compared with ==.
double X(TimePoint moment)
{
    return static_cast<double>(duration_cast<milliseconds>(moment.time_since_epoch()).count());
}

std::vector<QPointF> Points(const QXYSeries &series)
{
    // points() returns a list by value. Holding it in a local makes begin and end belong to one
    // container; two calls would give iterators into two different temporaries.
    const QList<QPointF> points = series.points();
    return {points.begin(), points.end()};
}

// Adds no corners of its own: a step takes two entries at one moment, the old value and then the
// new. {t2, 5}, {t2, 7} is the vertical edge from 5 to 7 at t2.
std::vector<QPointF> Steps(std::initializer_list<std::pair<TimePoint, double>> points)
{
    std::vector<QPointF> steps;
    for (const auto &[at, value] : points)
        steps.emplace_back(X(at), value);
    return steps;
}

// A band of spans from-to at 1, 0 elsewhere.
std::vector<QPointF> Band(std::initializer_list<std::pair<TimePoint, TimePoint>> spans)
{
    // A span gives four corners: {week, t4} becomes (week, 0), (week, 1), (t4, 1), (t4, 0). A span
    // that starts and ends at one moment still gives four, all at the same x.
    std::vector<QPointF> points;
    for (const auto &[from, to] : spans)
        points.insert(points.end(), {QPointF(X(from), 0), QPointF(X(from), 1), QPointF(X(to), 1), QPointF(X(to), 0)});
    return points;
}

// A clock that answered 亮度 and stopped answering at 状态.
ClockReading StoppedClock(TimePoint at, const std::string &brightness)
{
    // The list holds the one value that was answered, and the 1 is the index of the item where the
    // answers stopped, counted from 0.
    return ClockReading{{brightness}, size_t{1}, at, {}};
}

// A site of three clocks (10.0.0.1 … numbered 1001 …) read five times over ten days, at whole seconds
// before now; clock 1001 breaks its 状态 rule at the third reading and stops answering part-way at the
// fourth, clock 1002 is silent at the second and answers again at the third.
class HistoryDlgTest : public testing::Test
{
protected:
    // The store has to be open before the history built on it records anything, and the readings
    // go in from oldest to newest. Clock 1001's 亮度 runs 5, 7, 7, 9 and its 时差 0, 3, 3, so some
    // readings bring a change and others repeat a value. A fatal failure here keeps the test body
    // from running.
    void SetUp() override
    {
        ASSERT_TRUE(writer.Open(folder.File(HistoryFileName), HistoryAccess::ReadWrite, error)) << error;
        history = std::make_unique<CReadingHistory>(writer);
        Record(t1, {AnsweredClock(t1, "5", "已同步", 0), AnsweredClock(t1, "6"), AnsweredClock(t1, "7")});
        Record(t2, {AnsweredClock(t2, "7", "已同步", 3), SilentClock(t2), AnsweredClock(t2, "7")});
        Record(t3, {AnsweredClock(t3, "7", "未同步", 3), AnsweredClock(t3, "6"), AnsweredClock(t3, "7")});
        Record(t4, {StoppedClock(t4, "9"), AnsweredClock(t4, "6"), AnsweredClock(t4, "7")});

        // The first field is the number that the table shows as #1 or #2. The lost contact has the
        // higher number but the earlier moment, so a table sorted by number would differ from one
        // sorted by time.
        Alarm state{1, "10.0.0.1", "1001", "二号楼 1", "状态", "未同步", "=已同步", t3, std::nullopt};
        Alarm lost{2, "10.0.0.2", "1002", "二号楼 2", LostContactItem, "", "", t2, std::nullopt};
        Alarm acknowledged = state;
        acknowledged.Acknowledged = AlarmAcknowledgement{"operator", t3 + minutes(5), "已通知机房"};
        // The events are handed over in order of time. Alarm 2 is raised and cleared, while alarm
        // 1 is raised and acknowledged and stays uncleared.
        ASSERT_TRUE(RecordAlarmEvents(writer,
                                      {{AlarmEvent::Kind::Raised, lost, t2},
                                       {AlarmEvent::Kind::Raised, state, t3},
                                       {AlarmEvent::Kind::Cleared, lost, t3},
                                       {AlarmEvent::Kind::Acknowledged, acknowledged, t3 + minutes(5)}},
                                      error))
            << error;
    }

    // Takes one entry per clock in the order of the site's inventory, so the position in the list
    // decides whose reading it is.
    void Record(TimePoint at, std::vector<std::optional<ClockReading>> clocks)
    {
        SiteReading reading{at, std::move(clocks)};
        RecordedReading recorded;
        ASSERT_TRUE(history->Record(*site, reading,
                                    {ReadingProgram::Console, ReadingPurpose::Watch, ReadingOutcome::Complete, at},
                                    recorded, error))
            << error;
    }

    // Returns once the first load is over, so callers can read charts and table at once.
    std::unique_ptr<CHistoryDlg> OpenWindow(size_t clock, HistoryRange range = DefaultHistoryRange)
    {
        auto window = std::make_unique<CHistoryDlg>(site, clock, folder.File(HistoryFileName), range);
        window->show();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result does not allow.
        EXPECT_TRUE(WaitUntil([&] { return !window->IsLoading(); }));
        return window;
    }
    // Goes through the button as a user does. The load must have begun by the time click returns;
    // otherwise the wait would end at once, with the former range still on show.
    static void ChooseRange(CHistoryDlg &window, HistoryRange range)
    {
        window.RangeButton(range).click();
        EXPECT_TRUE(window.IsLoading());
        EXPECT_TRUE(WaitUntil([&] { return !window.IsLoading(); }));
    }

    // Every row of the table as its cells show them, "|" between them.
    static std::vector<std::string> TableRows(const CHistoryDlg &window)
    {
        // An empty cell leaves its bar behind, so a row of five columns always has four bars:
        // "…|应答|部分未知||" has nothing in its last two cells.
        std::vector<std::string> rows;
        const CHistoryTableModel &model = window.Model();
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < CHistoryTableModel::ColumnCount; ++column)
                cells << model.data(model.index(row, column), Qt::DisplayRole).toString();
            rows.push_back(cells.join('|').toStdString());
        }
        return rows;
    }
    static std::string Time(TimePoint at) { return FormatLocalTime(at, "%Y-%m-%d %H:%M:%S"); }

    // Cut to whole seconds because the table's times show no fraction. It stands before the
    // moments and the clock made from it, since members are initialised in the order of their
    // declaration.
    const TimePoint now = time_point_cast<seconds>(system_clock::now());
    // The distances place the readings in different ranges: t1 is in the month but not the week,
    // t2 in the week but not the day, t3 and t4 in the day.
    const TimePoint t1 = now - hours(24 * 10), t2 = now - hours(24 * 3), t3 = now - hours(2), t4 = now - hours(1);
    // The windows count their ranges back from this moment.
    FixedClock clock{now};
    // Declared before the writer and the history, and so destroyed after them, when nothing of the
    // fixture holds the file open.
    TemporaryFolder folder;
    std::shared_ptr<const Site> site = std::make_shared<const Site>(HistorySite(3));
    CHistoryStore writer;
    std::unique_ptr<CReadingHistory> history;
    std::string error;
};

} // namespace

TEST_F(HistoryDlgTest, TheWindowNamesItsClockAndShowsAWeekOfItsItemsOffsetAndAnswersAsSteps)
{
    const auto window = OpenWindow(0);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("历史记录：编号 1001，10.0.0.1，二号楼 1"));
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->RangeButton(HistoryRange::Week).isChecked());
    // The four changes are 亮度 and 时差 at t2, 状态 at t3 and 亮度 at t4. The first values, at t1, lie
    // before the week and do not count. 时间 at t3 does not count either: its text moved on, but its
    // offset stayed 3.
    EXPECT_EQ(window->StatusText(),
              QString::fromUtf8("7 天内值变化 4 次，告警 1 次；最近读取 %1").arg(QString::fromStdString(Time(t4))));
    const TimePoint week = now - hours(24 * 7);
    CHistoryCharts &charts = window->Charts();

    // 亮度 is a number: its value at the week's start, then each change, up to the latest reading.
    const QLineSeries *brightness = charts.LineOf(CHistoryCharts::Kind::Plot, "亮度");
    ASSERT_NE(brightness, nullptr);
    // The 5 at the week's start is carried in from t1, ten days back. At t3 the value was 7 again,
    // so that reading leaves no point.
    EXPECT_EQ(Points(*brightness), Steps({{week, 5}, {t2, 5}, {t2, 7}, {t4, 7}, {t4, 9}}));
    // 时间 has a 时差 rule: its offset in seconds; the clock's text is no number to plot itself.
    const QLineSeries *offset = charts.LineOf(CHistoryCharts::Kind::Offset, "时间");
    ASSERT_NE(offset, nullptr);
    // The reading at t4 broke off before 时间, so the last known offset, 3, is held up to t4 without
    // a new step.
    EXPECT_EQ(Points(*offset), Steps({{week, 0}, {t2, 0}, {t2, 3}, {t4, 3}}));
    EXPECT_EQ(charts.LineOf(CHistoryCharts::Kind::Plot, "时间"), nullptr);
    // 状态 is text.
    EXPECT_EQ(charts.ChartOf(CHistoryCharts::Kind::Plot, "状态"), nullptr);
    // Offset charts come before the plots of values, and 状态, being text, takes up no view.
    ASSERT_EQ(charts.ItemViews().size(), 2u);
    EXPECT_EQ(charts.ItemViews()[0]->chart(), charts.ChartOf(CHistoryCharts::Kind::Offset, "时间"));
    EXPECT_EQ(charts.ItemViews()[1]->chart(), charts.ChartOf(CHistoryCharts::Kind::Plot, "亮度"));

    EXPECT_EQ(Points(*charts.AvailabilitySeries(AnswerState::Answering).upperSeries()), Band({{week, t4}}));
    // The partial answer came with the latest reading, so its span has no width yet: it starts and
    // ends at t4.
    EXPECT_EQ(Points(*charts.AvailabilitySeries(AnswerState::Partial).upperSeries()), Band({{t4, t4}}));
    EXPECT_TRUE(Points(*charts.AvailabilitySeries(AnswerState::Silent).upperSeries()).empty());

    // Newest first; of one moment the alarm above the value that raised it.
    EXPECT_EQ(TableRows(*window),
              (std::vector<std::string>{
                  Time(t4) + "|亮度|9|变化|",
                  Time(t4) + "|应答|部分未知||",
                  Time(t3 + minutes(5)) + "|状态||确认 #1|由 operator 确认：已通知机房",
                  Time(t3) + "|状态|未同步|告警 #1|条件 =已同步",
                  Time(t3) + "|状态|未同步|变化|",
                  Time(t2) + "|时间|" + ClockTimeText(t2, 3) + "|变化|时差 +3.0 秒",
                  Time(t2) + "|亮度|7|变化|",
              }));
}

TEST_F(HistoryDlgTest, AClockThatWentSilentShowsTheSilenceInItsBandAndTable)
{
    const auto window = OpenWindow(1);
    const TimePoint week = now - hours(24 * 7);
    CHistoryCharts &charts = window->Charts();
    // The silence at t2 cuts the answering band in two, and the silent band fills exactly the gap
    // until t3. A state lasts until the reading that shows another one.
    EXPECT_EQ(Points(*charts.AvailabilitySeries(AnswerState::Answering).upperSeries()), Band({{week, t2}, {t3, t4}}));
    EXPECT_EQ(Points(*charts.AvailabilitySeries(AnswerState::Silent).upperSeries()), Band({{t2, t3}}));
    // Its 亮度 stayed 6: one value, held from the week's start.
    const QLineSeries *brightness = charts.LineOf(CHistoryCharts::Kind::Plot, "亮度");
    ASSERT_NE(brightness, nullptr);
    // The line runs straight through the silence, and the same 6 coming back at t3 is no change:
    // it adds neither a point here nor a row below.
    EXPECT_EQ(Points(*brightness), Steps({{week, 6}, {t4, 6}}));
    // Within one moment the alarm event stands above the change of answer. The last answer in the
    // note is t1, which is found although it lies before the week shown.
    EXPECT_EQ(TableRows(*window),
              (std::vector<std::string>{
                  Time(t3) + "|失联||解除 #2|",
                  Time(t3) + "|应答|应答||",
                  Time(t2) + "|失联||告警 #2|",
                  Time(t2) + "|应答|无应答||最后应答 " + Time(t1),
              }));
}

TEST_F(HistoryDlgTest, EachRangeShowsItsOwnStretch)
{
    const auto window = OpenWindow(0);
    struct Case
    {
        const char *Name;
        HistoryRange Range;
        // Where the axis begins: the start of the range, or the first reading if that is later.
        TimePoint From;
        std::vector<QPointF> Brightness;
        size_t Rows;
    };
    // The day begins between t2 and t3, so its line opens with the 7 carried over from t2.
    const TimePoint day = now - hours(24);
    // The window opens on the week, so the week comes last and every click chooses a range other
    // than the current one. The day has 5 rows, the week adds 2 from t2, and the month adds 4 from
    // t1: three first values and the first answer.
    const Case cases[] = {
        {"day", HistoryRange::Day, day, Steps({{day, 7}, {t4, 7}, {t4, 9}}), 5},
        // The store is younger than a month: the axis begins with its first reading.
        {"month", HistoryRange::Month, t1, Steps({{t1, 5}, {t2, 5}, {t2, 7}, {t4, 7}, {t4, 9}}), 11},
        {"all", HistoryRange::All, t1, Steps({{t1, 5}, {t2, 5}, {t2, 7}, {t4, 7}, {t4, 9}}), 11},
        {"week", HistoryRange::Week, now - hours(24 * 7),
         Steps({{now - hours(24 * 7), 5}, {t2, 5}, {t2, 7}, {t4, 7}, {t4, 9}}), 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ChooseRange(*window, c.Range);
        EXPECT_TRUE(window->RangeButton(c.Range).isChecked());
        EXPECT_EQ(window->Range(), c.Range);
        EXPECT_EQ(window->View().From, c.From);
        EXPECT_EQ(Points(*window->Charts().LineOf(CHistoryCharts::Kind::Plot, "亮度")), c.Brightness);
        EXPECT_EQ(static_cast<size_t>(window->Model().rowCount()), c.Rows);
    }
    // A month holds the first reading: its values and its answer.
    ChooseRange(*window, HistoryRange::Month);
    EXPECT_EQ(TableRows(*window).back(), Time(t1) + "|应答|应答||");
    EXPECT_EQ(window->StatusText().left(5), QString::fromUtf8("30 天内"));
    ChooseRange(*window, HistoryRange::All);
    // Seven is the week's four changes plus the three first values at t1.
    EXPECT_EQ(window->StatusText().left(6), QString::fromUtf8("共值变化 7"));
}

TEST_F(HistoryDlgTest, RefreshAfterANewReadingAddsItsPoint)
{
    const auto window = OpenWindow(0);
    // Connected after OpenWindow has waited, so the first load is not counted.
    int loads = 0;
    QObject::connect(window.get(), &CHistoryDlg::Loaded, [&loads] { ++loads; });
    // Without a new reading nothing is loaded again.
    window->Refresh();
    // That nothing happens can be seen only by giving it time: the event loop runs for a while and
    // the count must still be 0.
    ProcessEventsFor(milliseconds(200));
    EXPECT_EQ(loads, 0);

    // Later than t4 but still before the fixed now, so it falls inside the window's range.
    const TimePoint t5 = now - minutes(1);
    // For this clock only 亮度 and the answer change here; 状态 and the offset repeat what t3 had,
    // hence just two new rows on top.
    Record(t5, {AnsweredClock(t5, "12", "未同步", 3), AnsweredClock(t5, "6"), AnsweredClock(t5, "7")});
    window->Refresh();
    ASSERT_TRUE(WaitUntil([&] { return loads == 1; }));
    const TimePoint week = now - hours(24 * 7);
    EXPECT_EQ(Points(*window->Charts().LineOf(CHistoryCharts::Kind::Plot, "亮度")),
              Steps({{week, 5}, {t2, 5}, {t2, 7}, {t4, 7}, {t4, 9}, {t5, 9}, {t5, 12}}));
    // The new reading gives the partial span its width, t4 to t5, and the answering state starts
    // again with a span of no width at t5.
    EXPECT_EQ(Points(*window->Charts().AvailabilitySeries(AnswerState::Partial).upperSeries()), Band({{t4, t5}}));
    EXPECT_EQ(Points(*window->Charts().AvailabilitySeries(AnswerState::Answering).upperSeries()),
              Band({{week, t4}, {t5, t5}}));
    EXPECT_EQ(TableRows(*window)[0], Time(t5) + "|亮度|12|变化|");
    EXPECT_EQ(TableRows(*window)[1], Time(t5) + "|应答|应答||");
}

TEST_F(HistoryDlgTest, AStoreNotMadeYetIsSaidInTheWindowUntilAReadingMakesIt)
{
    // Declared first and so destroyed last, after the window and the store that use its file.
    TemporaryFolder empty;
    const std::string path = empty.File(HistoryFileName);
    CHistoryDlg window(site, 2, path);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoading(); }));
    EXPECT_TRUE(window.StatusText().contains(QString::fromUtf8("还不存在"))) << window.StatusText().toStdString();
    EXPECT_EQ(window.Model().rowCount(), 0);
    EXPECT_EQ(window.Charts().LineOf(CHistoryCharts::Kind::Plot, "亮度"), nullptr);
    // Still not made: a look for readings leaves the window as it is.
    int loads = 0;
    QObject::connect(&window, &CHistoryDlg::Loaded, [&loads] { ++loads; });
    window.Refresh();
    ProcessEventsFor(milliseconds(200));
    EXPECT_EQ(loads, 0);

    CHistoryStore made;
    ASSERT_TRUE(made.Open(path, HistoryAccess::ReadWrite, error)) << error;
    CReadingHistory madeHistory(made);
    RecordedReading recorded;
    // The third clock reads 8 and the others 6, so the point checked below also shows that the
    // window took its own clock's values.
    SiteReading reading{t4, {AnsweredClock(t4, "6"), AnsweredClock(t4, "6"), AnsweredClock(t4, "8")}};
    ASSERT_TRUE(madeHistory.Record(*site, reading,
                                   {ReadingProgram::Cli, ReadingPurpose::Read, ReadingOutcome::Complete, t4}, recorded,
                                   error))
        << error;
    window.Refresh();
    // Waits for the line itself, since that is what the load must bring.
    ASSERT_TRUE(WaitUntil([&] { return window.Charts().LineOf(CHistoryCharts::Kind::Plot, "亮度") != nullptr; }));
    // The first reading is also the latest, so the line starts and ends in one point, without a
    // stretch before it.
    EXPECT_EQ(Points(*window.Charts().LineOf(CHistoryCharts::Kind::Plot, "亮度")), Steps({{t4, 8}}));
    EXPECT_EQ(window.StatusText().left(7), QString::fromUtf8("7 天内值变化"));
}

TEST_F(HistoryDlgTest, AClockTheStoreDoesNotKnowIsSaid)
{
    // The shared site is const, so a copy gets the extra clock. Index 3 is then valid in the
    // inventory while the store's readings cover the first three clocks.
    Site other = *site;
    other.DeviceInventory.push_back(InventoryClock{"10.0.0.9", "1009", "三号楼", "3F", "", "", ""});
    CHistoryDlg window(std::make_shared<const Site>(std::move(other)), 3, folder.File(HistoryFileName));
    // The window is not shown here: loading starts without it.
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoading(); }));
    EXPECT_EQ(window.StatusText(), QString::fromUtf8("历史数据库中还没有这台时钟的读取记录"));
    EXPECT_EQ(window.Model().rowCount(), 0);
}

TEST_F(HistoryDlgTest, OneWindowPerClockRaisedAgainWhenOpenedAgain)
{
    QWidget owner;
    const std::string path = folder.File(HistoryFileName);
    CHistoryDlg *first = OpenClockHistory(owner, site, 0, path);
    ASSERT_NE(first, nullptr);
    // Opening the same clock for the same owner must hand back the same window, not a second one.
    EXPECT_EQ(OpenClockHistory(owner, site, 0, path), first);
    CHistoryDlg *second = OpenClockHistory(owner, site, 1, path);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(CHistoryWindows::Of(owner).Windows().size(), 2u);
    EXPECT_EQ(CHistoryWindows::Of(owner).Find({"10.0.0.2", "1002"}), second);
    // Three clocks have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(OpenClockHistory(owner, site, 3, path), nullptr); // no such clock
    EXPECT_EQ(OpenClockHistory(owner, site, -1, path), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());

    // A closed window goes; opening the clock again makes a new one.
    QPointer<CHistoryDlg> closed = first;
    first->close();
    // The window is deleted through the event loop after close, and the QPointer turns null at
    // that moment. The plain pointer first must not be used from here on.
    ASSERT_TRUE(WaitUntil([&] { return closed.isNull(); }));
    EXPECT_EQ(CHistoryWindows::Of(owner).Windows().size(), 1u);
    // Not compared with first: a new window may be given the freed address. That its line loads
    // shows it to be a working one.
    CHistoryDlg *again = OpenClockHistory(owner, site, 0, path);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !again->IsLoading(); }));
    EXPECT_NE(again->Charts().LineOf(CHistoryCharts::Kind::Plot, "亮度"), nullptr);

    // RefreshClockHistories reaches every open window.
    const TimePoint t5 = now - minutes(1);
    // Both open clocks get a new 亮度, so each window has a point at t5 to wait for.
    Record(t5, {AnsweredClock(t5, "11"), AnsweredClock(t5, "12"), AnsweredClock(t5, "7")});
    RefreshClockHistories(owner);
    for (CHistoryDlg *window : CHistoryWindows::Of(owner).Windows()) {
        ASSERT_TRUE(WaitUntil([&] {
            const QLineSeries *line = window->Charts().LineOf(CHistoryCharts::Kind::Plot, "亮度");
            // The last point moves from t4 to t5 once the window has reloaded. The checks before
            // it cover a window whose line does not exist yet or has no points, where back() would
            // be invalid.
            return line && line->count() > 0 && line->points().back().x() == X(t5);
        })) << window->windowTitle().toStdString();
    }
}
