/*
 * Starts, stops, reloads and closes the console over and over while a reading is under way, and
 * checks that no stale rows, wrong captions or workers that outlive their second are left. The
 * tests press buttons on their own thread, and the reading's worker sends its requests through
 * CountingReader, whose static counters tell the tests when a chosen moment has come. A SiteOfTest
 * describes the tables: the helpers write it into the console or into workbooks, and RowsOutOfStep
 * holds the grid against the same description. The counters may be reset only once the earlier
 * worker has stopped, which is why WaitForStopped comes before the next round.
 */
#include "ConsoleFixture.h"
#include "CountingReader.h"
#include "GridCells.h"
#include "ReadingFixture.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "SiteEditing.h"
#include "controls/MessageBox.h"
#include "reading/GridSetUp.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

namespace {

// The value a simulated clock started with StandardClockValues(index) gives for object n, as the grid
// shows it.
QString StandardValue(int index, int n)
{
    switch (n) {
    case 1:
        return QString::fromUtf8("一号楼大厅时钟%1").arg(index);
    case 2:
        return QString("192.0.2.%1").arg(10 + index);
    case 18:
        return "60";
    case 21:
        return QString::number(index % 21);
    }
    // An object without a case fails the test instead of just giving an empty text, because an
    // empty text is also how an unread cell looks and would pass for one.
    ADD_FAILURE() << "no standard value for object " << n;
    return {};
}

// ValuesIndex does double duty: it picks the address out of peers and the values that
// StandardValue expects, so peers has to stay in the order of the values served.
struct SiteClock
{
    int ValuesIndex; // which StandardClockValues the clock serves
    std::string Number;
    std::string Location;
};

// One version of a site: its clocks and the objects read from each.
struct SiteOfTest
{
    // Inventory order, so the position here is also the grid row.
    std::vector<SiteClock> Clocks;
    // Column order: the value of Objects[i] is expected in grid column 7 + i.
    std::vector<int> Objects;
};

// The row a whole reading gives for inventory entry row of the site.
std::vector<QString> ExpectedRow(const std::vector<std::string> &peers, const SiteOfTest &site, int row)
{
    // The row counts within the site, not within peers: if the first clock has ValuesIndex 2, row
    // 0 shows the address peers[2] and, for object 21, the value "2".
    const SiteClock &clock = site.Clocks[row];
    // Seven texts come before the values, and RowsOutOfStep relies on that number. The fixed ones
    // must match what FillTables and WriteSite put into the inventory.
    std::vector<QString> texts = {QString::fromStdString(peers[clock.ValuesIndex]), QString::fromStdString(clock.Number),
                                  QString::fromStdString(clock.Location), "3", QString::fromUtf8("大厅"),
                                  QString::fromUtf8("数显"), "SW1"};
    for (const int n : site.Objects)
        texts.push_back(StandardValue(clock.ValuesIndex, n));
    return texts;
}

// Rows that are not the site's rows in inventory order, each with no values or its own clock's: a value
// left behind by a stopped reading shows up under another clock, or in a row of a clock it did not read.
int RowsOutOfStep(const CColorListCtrl &grid, const std::vector<std::string> &peers, const SiteOfTest &site)
{
    const int clocks = static_cast<int>(site.Clocks.size());
    // Each row too few or too many counts as one. With two rows shown for three clocks the count
    // starts at 1, and the loop then compares only the two rows that both sides have.
    int outOfStep = std::abs(grid.RowCount() - clocks);
    for (int row = 0; row < std::min(grid.RowCount(), clocks); ++row) {
        std::vector<QString> unread = ExpectedRow(peers, site, row);
        std::fill(unread.begin() + 7, unread.end(), QString());
        const std::vector<QString> texts = RowTexts(grid, row);
        // A row passes only if it is whole or has no values at all. For the objects 21, 2, 1 and
        // 18, a row of clock 1 that shows "1" and three blanks counts as out of step, just as one
        // with another clock's values does.
        outOfStep += texts != ExpectedRow(peers, site, row) && texts != unread;
    }
    return outOfStep;
}

// Replaces the tables in memory, without workbooks or a reload. The grid is not touched here, so
// the caller sets it up afterwards.
void FillTables(ConsoleFixture &fixture, const std::vector<std::string> &peers, const SiteOfTest &site)
{
    EditSite(fixture.Console, [&](Site &tables) {
        tables.DeviceInventory.clear();
        for (const SiteClock &clock : site.Clocks)
            tables.DeviceInventory.push_back({peers[clock.ValuesIndex], clock.Number, clock.Location, "3", "大厅",
                                              "数显", "SW1"});
        tables.ColumnCatalogue.clear();
        for (const int n : site.Objects)
            tables.ColumnCatalogue.push_back({"对象" + std::to_string(n), ClockOid(n), "1.0", 8});
    });
}

// Writes the site's two workbooks into folder with python3-xlwt; every inventory cell is text, as an
// operator keeps clock numbers.
void WriteSite(const std::string &folder, const std::vector<std::string> &peers, const SiteOfTest &site)
{
    XlsSheet catalogue{"Sheet1", {{"序号", "项目", "oid全", "显示", "显示宽度"}}};
    // The workbook gets each identifier without its first character, while TablesHoldSite compares
    // with the whole ClockOid text, so a loaded table matches only if loading puts that character
    // back.
    for (size_t i = 0; i < site.Objects.size(); ++i)
        catalogue.Rows.push_back({static_cast<int>(i + 1), "对象" + std::to_string(site.Objects[i]),
                                  ClockOid(site.Objects[i]).substr(1), "1.0", 8});
    XlsSheet buttons{"Sheet2", {{"序号", "项目", "OID", "显示"}, {1, "重启", "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1", 1}}};
    // A fatal failure leaves only the function it happens in. This returns from WriteSite, and
    // callers wrap WriteSite in the same macro so that the test stops as well.
    ASSERT_NO_FATAL_FAILURE(WriteXls(folder + "/ZZ.dat", {catalogue, buttons}));

    XlsSheet clocks{"Sheet1", {{"序号", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"}}};
    for (size_t i = 0; i < site.Clocks.size(); ++i) {
        const SiteClock &clock = site.Clocks[i];
        clocks.Rows.push_back({static_cast<int>(i + 1), peers[clock.ValuesIndex], clock.Number, clock.Location, "3",
                               "大厅", "数显", "SW1"});
    }
    XlsSheet schedule{"Sheet2", {{"序号", "时间", "路径"}, {1, "083000", folder}}};
    ASSERT_NO_FATAL_FAILURE(WriteXls(folder + "/基表.xls", {clocks, schedule}));
}

bool TablesHoldSite(const Site &tables, const std::vector<std::string> &peers, const SiteOfTest &site)
{
    // The sizes are compared first, so the loops below can index both sides without running past
    // the end of either.
    if (tables.DeviceInventory.size() != site.Clocks.size() || tables.ColumnCatalogue.size() != site.Objects.size())
        return false;
    for (size_t i = 0; i < site.Clocks.size(); ++i)
        if (tables.DeviceInventory[i].IpText != peers[site.Clocks[i].ValuesIndex]
            || tables.DeviceInventory[i].Number != site.Clocks[i].Number)
            return false;
    for (size_t i = 0; i < site.Objects.size(); ++i)
        if (tables.ColumnCatalogue[i].ObjectId != ClockOid(site.Objects[i]))
            return false;
    return true;
}

// Linux keeps one entry in /proc/self/task for each thread of the process, so counting the entries
// counts the threads, including those started by libraries.
int ThreadCount()
{
    int threads = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads;
}

// The base ConsoleFixture is built before the members below and destroyed after them, so the
// console outlives the simulated clocks and the counter that its worker uses.
class ReadingStressTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        peers = fleet.StartStandard(3);
        Console.Reading().Readers = CountingReader::Source();
        Console.Reading().RetryPause = 200ms;
        // One request at a time within a reading, so a MostAtOnce above 1 can only mean that two
        // readings overlapped.
        Console.Reading().Concurrency = 1;
    }
    void TearDown() override
    {
        // The worker has to be gone before the members are destroyed, or it could still be asking
        // clocks and calling into the counter while they go away. Stopping only asks it to end;
        // the wait sees that it has.
        StopReading(Console);
        EXPECT_TRUE(Console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 5s));
    }

    // False does not mean that the worker has ended: a stopped reading may still have a request
    // under way, which is what WaitForStopped is for.
    bool Reading() { return Console.Reading().IsRunning(); }

    // Presses button 1017 and returns how long the press took.
    Milliseconds PressRead()
    {
        const auto start = std::chrono::steady_clock::now();
        Press(1017);
        return std::chrono::steady_clock::now() - start;
    }

    // Different moments for the next press: at once, after some events, once the new worker has sent
    // a request, once it has shown a row. Two presses in a row share a moment, so that starts and stops
    // both meet each of them.
    void LetTheReadingRun(int round, bool reading)
    {
        // Total is not reset between toggles, so a new request shows only as a rise above this
        // value.
        const int requestsBefore = CountingReader::Total;
        // The integer division pairs the rounds: 0 and 1 give case 0, 2 and 3 case 1, 4 and 5 case
        // 2, 6 and 7 case 3, and 8 starts again at case 0.
        switch (round / 2 % 4) {
        case 0:
            break;
        case 1:
            // Between 0 and 6 ms, for example 3 ms in round 10, so that the next press does not
            // keep meeting the worker at the same point.
            ProcessEventsFor(std::chrono::milliseconds(round % 7));
            break;
        case 2:
            // After a press that stopped the reading no new request is to be expected, so there is
            // nothing to wait for. A reading that ends by itself ends the wait too, instead of
            // letting it run into its time limit.
            if (reading) {
                EXPECT_TRUE(WaitUntil([&] { return CountingReader::Total > requestsBefore || !Reading(); }));
            }
            break;
        case 3:
            if (reading) {
                EXPECT_TRUE(WaitUntil([this] { return FilledRows(Console.Grid()) > 0 || !Reading(); }));
            }
            break;
        }
    }

    SimClockFleet fleet;
    std::vector<std::string> peers;
    CountingReader reader;
};

} // namespace

TEST_F(ReadingStressTest, AThousandTogglesNeverRunTwoReadingsOrLeaveAStaleRow)
{
    const SiteOfTest site{{{0, "1", "一号楼"}, {1, "2", "一号楼"}, {2, "3", "一号楼"}}, {21, 2, 1, 18}};
    FillTables(*this, peers, site);
    SetUpGrid(Console.Grid(), CurrentSite());
    PressRead(); // a first whole reading, so that every thread the program keeps has been started
    ASSERT_TRUE(WaitUntil([this] { return !Reading(); }));
    const int threadsBefore = ThreadCount();

    constexpr int Toggles = 1000;
    int starts = 0, stops = 0, endedAlone = 0, staleRows = 0, wrongCaptions = 0;
    Milliseconds longestToggle{0};
    bool expectReading = false;
    for (int round = 0; round < Toggles; ++round) {
        // Taken afresh before each press, because the reading may have come to its end since the
        // last round. The press then starts a new one, so starts and stops need not be equal in
        // number.
        const bool wasReading = Reading();
        endedAlone += expectReading && !wasReading;
        longestToggle = std::max(longestToggle, PressRead());
        const bool reading = Reading();
        // Whatever the state was, one press must turn it round before Press returns.
        EXPECT_NE(reading, wasReading) << "round " << round;
        (reading ? starts : stops) += 1;
        wrongCaptions += Caption(1017) != (reading ? StopCaption : ReadCaption);
        expectReading = reading;
        LetTheReadingRun(round, reading);
        staleRows += RowsOutOfStep(Console.Grid(), peers, site);
    }
    StopReading(Console);
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(Console.Reading().WaitForStopped(stopped + 1s));
    const Milliseconds lastStop = std::chrono::steady_clock::now() - stopped;
    // Rows that the stopped worker had already sent wait in this thread's event queue. They are
    // delivered here, so the check after it sees whether one of them still reached the grid.
    QCoreApplication::processEvents();
    staleRows += RowsOutOfStep(Console.Grid(), peers, site);

    // After all the toggles one reading runs undisturbed to its end, to show that the console
    // still works.
    PressRead();
    ASSERT_TRUE(WaitUntil([this] { return !Reading(); }));
    ASSERT_EQ(Console.Grid().RowCount(), 3);
    EXPECT_EQ(RowsOutOfStep(Console.Grid(), peers, site), 0);
    EXPECT_EQ(Caption(1017), ReadCaption);
    EXPECT_EQ(staleRows, 0);
    EXPECT_EQ(wrongCaptions, 0);
    // What the stopped readings still had under way ends on its own and leaves nothing behind.
    EXPECT_TRUE(Console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 1s));
    // Each request is counted in and out again, so zero means that none is still inside the
    // library.
    EXPECT_EQ(CountingReader::Running, 0);
    EXPECT_LE(ThreadCount(), threadsBefore); // every worker joined; Qt may retire an idle pool thread meanwhile

    std::printf("toggles: %d (starts %d, stops %d, readings that ended on their own %d), requests: %d, "
                "requests at once: max %d, stale rows: %d, longest toggle: %.2f ms, last stop ended after %.2f ms, "
                "threads before/after: %d/%d\n",
                Toggles, starts, stops, endedAlone, CountingReader::Total.load(), CountingReader::MostAtOnce.load(),
                staleRows, longestToggle.count(), lastStop.count(), threadsBefore, ThreadCount());
}

TEST_F(ReadingStressTest, AHundredReloadsDuringReadingsLeaveNoStaleRowAndTheNewTables)
{
    TemporaryFolder folder;
    // Button 1016 finds the workbooks through the current directory. Declared after folder, this
    // object is destroyed before it, so the folder is not removed while it still stands.
    CurrentDirectory here(folder.Path());
    // Two versions of the site, swapped in before every reload: other clocks, order and objects.
    const std::vector<SiteOfTest> versions = {
        {{{0, "1", "一号楼"}, {1, "2", "一号楼"}, {2, "3", "一号楼"}}, {21, 2, 1}},
        {{{2, "30", "二号楼"}, {0, "10", "二号楼"}}, {18, 21}},
    };
    // Both versions are written once, up front; the rounds then only copy files.
    for (size_t v = 0; v < versions.size(); ++v) {
        const std::string versionFolder = folder.File("site" + std::to_string(v));
        std::filesystem::create_directory(versionFolder);
        ASSERT_NO_FATAL_FAILURE(WriteSite(versionFolder, peers, versions[v]));
    }
    // Puts both workbooks of a version in place. From the second call on the names already exist,
    // and without overwrite_existing copy_file would fail.
    const auto useVersion = [&](size_t v) {
        for (const char *name : {"ZZ.dat", "基表.xls"})
            std::filesystem::copy_file(folder.File("site" + std::to_string(v)) + "/" + name, folder.File(name),
                                       std::filesystem::copy_options::overwrite_existing);
    };
    useVersion(0);
    Press(1016);
    ASSERT_TRUE(TablesHoldSite(CurrentSite(), peers, versions[0]));

    constexpr int Reloads = 100;
    int staleRows = 0, whileReading = 0, withRowsShown = 0, reloadsWithoutNewTables = 0, forksDuringRequests = 0;
    Milliseconds longestReload{0}, allReloads{0}, longestStopWait{0};
    for (int round = 0; round < Reloads; ++round) {
        // The tables hold this version because the round before loaded it: round 0 goes from
        // version 0 to version 1, round 1 back again.
        const SiteOfTest &current = versions[round % 2];
        const SiteOfTest &next = versions[(round + 1) % 2];
        PressRead();
        ASSERT_TRUE(Reading());
        LetTheReadingRun(round, true);
        whileReading += Reading();
        withRowsShown += FilledRows(Console.Grid()) > 0;
        staleRows += RowsOutOfStep(Console.Grid(), peers, current);

        // The files change while the reading may still be running; the tables follow only with the
        // press of 1016.
        useVersion((round + 1) % 2);
        const auto start = std::chrono::steady_clock::now();
        Press(1016);
        const Milliseconds reload = std::chrono::steady_clock::now() - start;
        longestReload = std::max(longestReload, reload);
        allReloads += reload;
        // The reload itself has to stop the reading, reset the caption and empty the value cells
        // before Press returns; no events are processed in between.
        EXPECT_FALSE(Reading()) << "round " << round;
        EXPECT_EQ(Caption(1017), ReadCaption) << "round " << round;
        EXPECT_EQ(FilledRows(Console.Grid()), 0) << "round " << round;
        EXPECT_EQ(RowsOutOfStep(Console.Grid(), peers, next), 0) << "round " << round; // the new clocks, unread
        reloadsWithoutNewTables += !TablesHoldSite(CurrentSite(), peers, next);
        EXPECT_EQ(MessageBox::TakeRecorded(), QStringList()) << "round " << round;

        // Added up round by round, because the Reset at the end of the round sets the counter back
        // to zero.
        forksDuringRequests += CountingReader::ForksDuringRequests;
        const auto stopped = std::chrono::steady_clock::now();
        ASSERT_TRUE(Console.Reading().WaitForStopped(stopped + 1s)) << "round " << round;
        longestStopWait = std::max(longestStopWait, Milliseconds(std::chrono::steady_clock::now() - stopped));
        QCoreApplication::processEvents(); // whatever the stopped worker had sent arrives now, and is dropped
        // Nothing has been read since the reload, so any row with values now came from the stopped
        // worker.
        staleRows += FilledRows(Console.Grid());
        // Safe for the counts only after the wait above: a request still running would count
        // itself out later and leave Running at -1.
        CountingReader::Reset();
    }

    // Round 99 loaded versions[(99 + 1) % 2], which is version 0, the same as versions[100 % 2].
    const SiteOfTest &last = versions[Reloads % 2];
    PressRead();
    ASSERT_TRUE(WaitUntil([this] { return !Reading(); }));
    ASSERT_EQ(Console.Grid().RowCount(), static_cast<int>(last.Clocks.size()));
    EXPECT_EQ(RowsOutOfStep(Console.Grid(), peers, last), 0);
    EXPECT_EQ(staleRows, 0);
    EXPECT_EQ(reloadsWithoutNewTables, 0);
    EXPECT_EQ(forksDuringRequests, 0);
    EXPECT_EQ(CountingReader::MostAtOnce, 1);

    std::printf("reloads: %d after starting a reading (%d while the worker still ran, %d with rows shown), stale "
                "rows: %d, reloads without the new tables: %d, workbook reader forks while a request ran: %d, "
                "reload: mean %.2f ms, longest %.2f ms, longest wait for the stopped worker after a reload: %.2f ms\n",
                Reloads, whileReading, withRowsShown, staleRows, reloadsWithoutNewTables, forksDuringRequests,
                allReloads.count() / Reloads, longestReload.count(), longestStopWait.count());
}

TEST_F(ReadingStressTest, AReloadDuringARequestToASilentClockTakesTheNewTablesAtOnce)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    // Becomes peers[3], after the three standard clocks. It never answers, so no expected values
    // are needed for that index.
    peers.push_back(SimClockFleet::DeadPeer()); // its requests last until the library gives up
    // The silent clock stands first in the inventory, so that the reading meets it before the live
    // one.
    const SiteOfTest site{{{3, "1", "一号楼"}, {0, "2", "一号楼"}}, {21}};
    ASSERT_NO_FATAL_FAILURE(WriteSite(folder.Path(), peers, site));
    Press(1016);
    ASSERT_TRUE(TablesHoldSite(CurrentSite(), peers, site));

    constexpr int Reloads = 5;
    int forksDuringRequests = 0;
    Milliseconds longestReload{0};
    for (int round = 0; round < Reloads; ++round) {
        CountingReader::Reset();
        PressRead();
        // From here on a request is under way, and the reload below has to manage without its
        // answer.
        ASSERT_TRUE(WaitUntil([] { return CountingReader::Running > 0; }));
        const auto start = std::chrono::steady_clock::now();
        Press(1016);
        longestReload = std::max(longestReload, Milliseconds(std::chrono::steady_clock::now() - start));
        // The workbooks are read by a program started afresh: the console itself never forks, least of
        // all while the worker may hold a library's lock.
        forksDuringRequests += CountingReader::ForksDuringRequests;
        EXPECT_TRUE(TablesHoldSite(CurrentSite(), peers, site)) << "round " << round;
        EXPECT_EQ(MessageBox::TakeRecorded(), QStringList()) << "round " << round;
        // The worker must end within a second although its clock is silent, and it must have ended
        // before the next round resets the counters.
        EXPECT_TRUE(Console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 1s));
    }
    EXPECT_EQ(forksDuringRequests, 0);
    std::printf("reloads during a request to a clock that does not answer: %d, workbook reader forks while the "
                "request ran: %d, longest reload: %.2f ms\n",
                Reloads, forksDuringRequests, longestReload.count());
}

namespace {

// Reached is a plain function pointer, so its lambdas can capture nothing; they can look at the
// worker only because CountingReader's counters are static.
struct CloseCase
{
    const char *Name;
    bool LiveClockFirst; // the dead clock comes after a live one
    bool (*Reached)();   // the moment at which the console is closed
};

// In the first case the dead clock is the only one, so any running request is a request to it. In
// the second the live clock answers first, and the first failure counted is the dead clock's first
// attempt, after which the pause begins.
const CloseCase CloseCases[] = {
    {"during a request to a clock that does not answer", false, [] { return CountingReader::Running > 0; }},
    {"during the 3 s pause before the second attempt", true, [] { return CountingReader::Failed > 0; }},
};

} // namespace

TEST(ConsoleCloseTest, ClosingDuringARequestOrThePauseEndsWithinASecond)
{
    SimClockFleet fleet;
    const std::string live = fleet.Start(StandardClockValues(1));
    CountingReader reader;
    constexpr int Rounds = 5;

    for (const CloseCase &closeCase : CloseCases) {
        Milliseconds longestClose{0}, longestEnd{0};
        for (int round = 0; round < Rounds; ++round) {
            // A new console for each round, as the last one has been closed. It is destroyed at
            // the end of the round, before the clocks and the counter declared outside the loop.
            ConsoleFixture fixture;
            std::vector<std::string> clocks = {SimClockFleet::DeadPeer()};
            if (closeCase.LiveClockFirst)
                clocks.insert(clocks.begin(), live);
            SetInventory(fixture.Console, clocks);
            SetCatalogue(fixture.Console, {{"亮度等级", ClockOid(21)}, {"主服务器", ClockOid(8)}});
            // Without this, Failed would still be above zero from the round before, and the second
            // case would count as reached before the new reading had sent anything.
            CountingReader::Reset();
            fixture.Console.Reading().Readers = CountingReader::Source();
            fixture.Press(1017);
            ASSERT_TRUE(WaitUntil(closeCase.Reached)) << closeCase.Name;

            const auto start = std::chrono::steady_clock::now();
            fixture.Press(1013); // "退出软件"
            longestClose = std::max(longestClose, Milliseconds(std::chrono::steady_clock::now() - start));
            EXPECT_FALSE(fixture.Console.isVisible()) << closeCase.Name;
            EXPECT_EQ(fixture.Console.result(), QDialog::Rejected) << closeCase.Name;
            EXPECT_FALSE(fixture.Console.Reading().IsRunning()) << closeCase.Name;
            // The second runs from before the press, so the time spent in closing counts towards
            // it.
            EXPECT_TRUE(fixture.Console.Reading().WaitForStopped(start + 1s)) << closeCase.Name << ", round " << round;
            longestEnd = std::max(longestEnd, Milliseconds(std::chrono::steady_clock::now() - start));
        }
        std::printf("closing %s: %d closes, longest close %.2f ms, worker ended at most %.2f ms after the close "
                    "request\n",
                    closeCase.Name, Rounds, longestClose.count(), longestEnd.count());
    }
}
