/*
 * Runs whole readings of simulated clocks through a test console and checks what reaches the grid,
 * the caption, the status line and the receivers of ReadingEnded. Requests go through a
 * RequestCounter, so the tests can also check how many were made, in what order and how many at
 * once. ToggleReading starts or stops a reading and returns at once, while results reach the grid
 * later through the event loop; hence the waits with WaitUntil and ProcessEventsFor. A stop ends
 * the reading for the user interface immediately, but its workers may take longer, which is what
 * WaitForStopped is for.
 */
#include "FixedLook.h"
#include "ReadSettings.h"
#include "GridCells.h"
#include "ReadingFixture.h"
#include "RequestCounter.h"
#include "TestSupport.h"
#include "reading/GridSetUp.h"
#include "snmp/SnmpGetValue.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Members are destroyed in reverse order, so the console goes first, while the counter its reading
// calls and the simulated clocks still exist.
class ReadingControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        console.Reading().Readers = requests.Source();
        // Keeps tests with a silent clock short. A test that has to act during the pause sets a
        // longer one.
        console.Reading().RetryPause = 200ms;
    }
    void TearDown() override
    {
        // The workers must have ended before the members go, also when a test left early on a
        // failed ASSERT.
        StopReading(console);
        EXPECT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 5s));
    }

    // Five items of the simulated clock's objects, one of them a GBK text.
    static std::vector<CatalogueRow> FiveItems()
    {
        // The grid shows the items in this order from column 7 on, so these five fill columns 7 to
        // 11.
        return {{"亮度等级", ClockOid(21)}, {"主服务器", ClockOid(8)}, {"名称", ClockOid(1)},
                {"同步周期", ClockOid(18)}, {"子网掩码", ClockOid(3)}};
    }

    SimClockFleet fleet;
    RequestCounter requests; // before the console, whose reading calls it
    TestConsole console;
};

} // namespace

TEST_F(ReadingControllerTest, ReadsEveryClockInOrderWithRetriesAndUnknown)
{
    console.Reading().Concurrency = 1; // one clock after another
    // Long enough to stand out clearly when the time spent on the silent clock is measured below.
    console.Reading().RetryPause = 3000ms;
    const std::string full = fleet.Start(StandardClockValues(4));
    // This clock has only objects 21 and 8, so it answers the first two items and fails on the
    // third.
    const std::string partial = fleet.Start(ClockOid(21) + " i ro 9\n" + ClockOid(8) + " a ro 10.9.9.9\n");
    const std::string dead = SimClockFleet::DeadPeer();
    const std::string after = fleet.Start(StandardClockValues(7));
    SetInventory(console, {full, partial, dead, after});
    SetCatalogue(console, FiveItems());
    SetUpGrid(console.Grid, *console.CurrentSite());

    ASSERT_TRUE(ReadAllClocks(console));

    ASSERT_EQ(console.Grid.RowCount(), 4);
    const std::vector<QString> fullRow = RowTexts(console.Grid, 0);
    EXPECT_EQ(fullRow[0], QString::fromStdString(full));
    // StandardClockValues(4) makes the clock answer 4 for object 21. The tests use that number to
    // tell which clock a row belongs to.
    EXPECT_EQ(fullRow[7], "4");
    EXPECT_EQ(fullRow[8], "198.51.100.1");
    EXPECT_EQ(fullRow[9], QString::fromUtf8("一号楼大厅时钟4")); // GBK on the wire, UTF-8 in the grid
    EXPECT_EQ(fullRow[10], "60");
    EXPECT_EQ(fullRow[11], "255.255.255.0");

    const std::vector<QString> partialRow = RowTexts(console.Grid, 1);
    EXPECT_EQ(partialRow[7], "9");
    EXPECT_EQ(partialRow[8], "10.9.9.9");
    // The first item that fails shows 未知, and the items after it stay blank because this clock is
    // not asked for them.
    EXPECT_EQ(partialRow[9], QString::fromUtf8("未知"));
    EXPECT_EQ(partialRow[10], "");
    EXPECT_EQ(partialRow[11], "");

    const std::vector<QString> deadRow = RowTexts(console.Grid, 2);
    EXPECT_EQ(deadRow[0], QString::fromStdString(dead));
    EXPECT_EQ(deadRow[7], QString::fromUtf8("未知"));
    EXPECT_EQ(deadRow[8], "");
    EXPECT_EQ(RowTexts(console.Grid, 3)[7], "7");

    // The dead clock costs the pause before its second attempt and its two attempts' tries, then the
    // next clock is read.
    const auto gap = requests.FirstRequest[after] - requests.FirstRequest[dead];
    const ClockAdminSettings &settings = console.CurrentSite()->Settings;
    // Two attempts, each with one try and its retries, each try as long as the timeout. A timeout
    // of 50 with 1 retry would give 2 * 50 * 2 = 200 ms.
    const auto tries = 2ms * settings.ReadTimeoutMs * (settings.ReadRetries + 1);
    EXPECT_GE(gap, 3000ms + tries);
    // Leaves 1500 ms for a slow machine, yet fails if a second pause of 3000 ms were made.
    EXPECT_LT(gap, 4500ms + tries);

    for (int row = 0; row < 4; ++row) {
        const std::unique_ptr<RowColors> colours = ShownRowColours(console.Grid, row);
        ASSERT_NE(colours, nullptr);
        // Rows alternate between black and blue text, starting with black. The backgrounds change
        // at column 7, where the item values begin.
        EXPECT_EQ(colours->TextColors[0], row % 2 == 0 ? BLACK : BLUE) << row;
        EXPECT_EQ(colours->BackColors[6], LIGHTGRAY) << row;
        EXPECT_EQ(colours->BackColors[7], LIGHTBLUE) << row;
        EXPECT_EQ(colours->BackColors[11], LIGHTBLUE) << row;
        EXPECT_EQ(colours->BackColors[12], DEF_BACKGROUND) << row; // past the catalogue
    }
    EXPECT_EQ(console.Caption, ReadCaption);
    EXPECT_EQ(requests.MostAtOnce, 1);
}

TEST_F(ReadingControllerTest, ReadingWithoutClocksEmptiesTheGridAndEnds)
{
    SetInventory(console, {"127.0.0.1:1", "127.0.0.1:2"});
    SetCatalogue(console, FiveItems());
    SetUpGrid(console.Grid, *console.CurrentSite());
    ASSERT_EQ(console.Grid.RowCount(), 2);
    // The inventory is emptied after the grid got its two rows, so it is the reading that has to
    // remove them.
    SetInventory(console, {});

    ToggleReading(console);
    // The caption changes within ToggleReading even when there is nothing to read; the end of the
    // reading is seen only by waiting for it.
    EXPECT_EQ(console.Caption, StopCaption);
    ASSERT_TRUE(WaitUntil([this] { return !console.Reading().IsRunning(); }));
    EXPECT_EQ(console.Grid.RowCount(), 0);
    EXPECT_EQ(console.Caption, ReadCaption);
    EXPECT_EQ(requests.Total, 0);
}

TEST_F(ReadingControllerTest, HiddenItemsAreReadAndKeptUnderTheirOwnHeadings)
{
    const std::string peer = fleet.Start(StandardClockValues(2));
    // One clock listed twice gives two rows, and both are read.
    SetInventory(console, {peer, peer});
    // The third field decides whether an item is shown: "0" hides its column and "1.0" shows it.
    SetCatalogue(console,
                 {{"亮度等级", ClockOid(21), "1.0"},
                  {"同步周期", ClockOid(18), "0"},
                  {"主服务器", ClockOid(8), "1.0"}});
    SetUpGrid(console.Grid, *console.CurrentSite());

    // Seven columns in front and three items, the hidden one keeping its place at column 8.
    ASSERT_EQ(console.Grid.columnCount(), 10);
    EXPECT_FALSE(console.Grid.isColumnHidden(7));
    EXPECT_TRUE(console.Grid.isColumnHidden(8));
    EXPECT_FALSE(console.Grid.isColumnHidden(9));

    ASSERT_TRUE(ReadAllClocks(console));
    EXPECT_EQ(requests.Total, 6); // three requests per clock, hidden item included
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(console.Grid.HeadingText(7), QString::fromUtf8("亮度等级"));
        EXPECT_EQ(console.Grid.GetItemText(row, 7), "2");
        EXPECT_EQ(console.Grid.HeadingText(8), QString::fromUtf8("同步周期"));
        EXPECT_EQ(console.Grid.GetItemText(row, 8), "60");
        EXPECT_EQ(console.Grid.HeadingText(9), QString::fromUtf8("主服务器"));
        EXPECT_EQ(console.Grid.GetItemText(row, 9), "198.51.100.1");
    }
}

TEST_F(ReadingControllerTest, ReadingAfterACatalogueChangeLaysTheColumnsOutAnew)
{
    const std::string peer = fleet.Start(StandardClockValues(5));
    SetInventory(console, {peer});
    SetCatalogue(console, {{"亮度等级", ClockOid(21)}});
    SetUpGrid(console.Grid, *console.CurrentSite());
    // Leaves the headings of the old catalogue on an empty grid. The reading has to lay out its
    // columns from the new catalogue: 7 + 2 = 9.
    console.Grid.DeleteAllRows();
    SetCatalogue(console, {{"主服务器", ClockOid(8)}, {"亮度等级", ClockOid(21), "0"}});

    ASSERT_TRUE(ReadAllClocks(console));
    ASSERT_EQ(console.Grid.columnCount(), 9);
    EXPECT_EQ(console.Grid.HeadingText(7), QString::fromUtf8("主服务器"));
    EXPECT_EQ(console.Grid.GetItemText(0, 7), "198.51.100.1");
    EXPECT_TRUE(console.Grid.isColumnHidden(8));
    EXPECT_EQ(console.Grid.GetItemText(0, 8), "5");
}

TEST_F(ReadingControllerTest, RowsTooLongForTheGridStayInStepWithTheirClocks)
{
    const std::vector<std::string> peers = fleet.StartStandard(3);
    SetInventory(console, peers);
    std::vector<CatalogueRow> items;
    // Even items ask for object 21, which is the clock's own number, and odd ones for object 18,
    // which is 60. The last item, number 13, is odd, hence the 60 in column 20.
    for (int i = 0; i < 14; ++i)
        items.push_back({"项目" + std::to_string(i), ClockOid(i % 2 == 0 ? 21 : 18)});
    SetCatalogue(console, items);
    SetUpGrid(console.Grid, *console.CurrentSite());

    ASSERT_TRUE(ReadAllClocks(console));
    ASSERT_EQ(console.Grid.RowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(console.Grid.GetItemText(row, 0), QString::fromStdString(peers[row]));
        EXPECT_EQ(console.Grid.GetItemText(row, 7), QString::number(row));
        EXPECT_EQ(console.Grid.GetItemText(row, 7 + 13), "60"); // the 14th value, past the colour slots
        // The row colours must still fit their rows although the rows have more values than colour
        // slots.
        EXPECT_EQ(ShownRowColours(console.Grid, row)->TextColors[0], row % 2 == 0 ? BLACK : BLUE);
    }
}

TEST_F(ReadingControllerTest, StopTakesEffectAtOnceAndKeepsTheRowsReadSoFar)
{
    std::vector<std::string> peers = fleet.StartStandard(2);
    peers.push_back(SimClockFleet::DeadPeer()); // the worker lingers in its pause here
    peers.push_back(fleet.Start(StandardClockValues(3)));
    SetInventory(console, peers);
    SetCatalogue(console, FiveItems());
    console.Reading().Concurrency = 1; // the clock after the silent one waits behind it
    console.Reading().RetryPause = 3000ms;

    ToggleReading(console);
    // The two live clocks are done and the only worker is now held up at the silent one, so the
    // stop below meets a reading that is still under way.
    ASSERT_TRUE(WaitUntil([this] { return FilledRows(console.Grid) == 2; }));
    ToggleReading(console);
    EXPECT_EQ(console.Caption, ReadCaption);
    // False straight after the stop, before the worker has ended; WaitForStopped below covers the
    // worker.
    EXPECT_FALSE(console.Reading().IsRunning());

    // The pause ends at once on the stop, and nothing the stopped worker did reaches the grid.
    EXPECT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 1s));
    // Gives anything still queued for the grid the chance to arrive, so that the unchanged count
    // means something.
    ProcessEventsFor(100ms);
    EXPECT_EQ(FilledRows(console.Grid), 2);
    EXPECT_EQ(console.Grid.RowCount(), 4); // every clock stays listed
    EXPECT_EQ(console.Caption, ReadCaption);

    console.Reading().RetryPause = 200ms;
    ASSERT_TRUE(ReadAllClocks(console)); // a new reading starts from an empty grid
    ASSERT_EQ(console.Grid.RowCount(), 4);
    // Read through to the end this time, the silent clock gets its 未知 and the clock behind it its
    // value.
    EXPECT_EQ(console.Grid.GetItemText(2, 7), QString::fromUtf8("未知"));
    EXPECT_EQ(console.Grid.GetItemText(3, 7), "3");
}

TEST_F(ReadingControllerTest, ManyTogglesNeverRunTwoReadingsOrLeaveStaleRows)
{
    const std::vector<std::string> peers = fleet.StartStandard(3);
    SetInventory(console, peers);
    SetCatalogue(console, FiveItems());

    console.Reading().Concurrency = 1;
    for (int i = 0; i < 200; ++i) {
        ToggleReading(console);
        // Waits of 0 to 6 ms in turn let the stops and starts fall at different moments of a
        // reading.
        ProcessEventsFor(std::chrono::milliseconds(i % 7));
    }
    StopReading(console);
    ASSERT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 5s));
    // What the stopped readings still had under way ends on its own.
    EXPECT_EQ(requests.Running, 0);

    // Counts afresh, so that MostAtOnce below speaks of the last reading alone and not of the two
    // hundred toggles.
    requests.Reset();
    ASSERT_TRUE(ReadAllClocks(console));
    ASSERT_EQ(console.Grid.RowCount(), 3);
    // A row left over from an earlier reading would show up as a wrong count above, or as a peer
    // and number that do not match here.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(console.Grid.GetItemText(row, 0), QString::fromStdString(peers[row]));
        EXPECT_EQ(console.Grid.GetItemText(row, 7), QString::number(row));
    }
    EXPECT_EQ(requests.MostAtOnce, 1);
}

TEST_F(ReadingControllerTest, ClosingDuringARequestOrThePauseEndsWithinASecond)
{
    const std::string live = fleet.Start(StandardClockValues(1));
    SetInventory(console, {live, SimClockFleet::DeadPeer()});
    SetCatalogue(console, FiveItems());
    console.Reading().RetryPause = 3000ms;

    ToggleReading(console);
    ASSERT_TRUE(WaitUntil([this] { return requests.Total > 0; }));
    StopReading(console); // during the requests to the live clock
    EXPECT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 1s));

    // The second half stops in the pause. The live clock's row is filled and both clocks have been
    // asked, so the silent clock is all that is left.
    requests.Reset();
    ToggleReading(console);
    ASSERT_TRUE(WaitUntil([this] { return FilledRows(console.Grid) == 1; }));
    ASSERT_TRUE(WaitUntil([this] { return requests.ClocksAsked() == 2; }));
    ProcessEventsFor(300ms); // the dead clock's first attempt has failed; the worker pauses
    StopReading(console);
    // Again well under the 3000 ms of the pause, which therefore has to be cut short.
    EXPECT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 1s));
}

TEST_F(ReadingControllerTest, AnEmptyValueCountsAsAFailedRead)
{
    // Object 20, the countdown, is an empty text on a standard clock.
    const std::string clock = fleet.Start(StandardClockValues(2));
    SetInventory(console, {clock});
    SetCatalogue(console, {{"亮度等级", ClockOid(21)}, {"倒计时", ClockOid(20)}, {"主服务器", ClockOid(8)}});
    SetUpGrid(console.Grid, *console.CurrentSite());

    ASSERT_TRUE(ReadAllClocks(console));

    const std::vector<QString> row = RowTexts(console.Grid, 0);
    EXPECT_EQ(row[7], "2");
    // An empty answer is treated like no answer: it is tried again and then shown as 未知, and the
    // clock's reading ends there.
    EXPECT_EQ(row[8], QString::fromUtf8("未知"));
    EXPECT_EQ(row[9], ""); // the row ends at the failed item
    EXPECT_EQ(requests.Total, 3); // the empty value was asked for twice, the item after it never
}

TEST_F(ReadingControllerTest, UnknownOfAHiddenItemAlsoShowsInTheFirstShownCellAfterIt)
{
    const std::string full = fleet.Start(StandardClockValues(3));
    const std::string partial = fleet.Start(ClockOid(21) + " i ro 9\n" + ClockOid(8) + " a ro 10.9.9.9\n");
    const std::string absent = ClockOid(99); // no clock has it
    const QString unknown = QString::fromUtf8("未知");
    // A failure in a hidden column would go unnoticed, so 未知 is repeated in the first shown column
    // to its right. In the second case item 2 fails in hidden column 9; column 10 is hidden too
    // and stays blank, column 11 gets the repeat and column 12 stays blank. With no shown column
    // to the right, as in the last case, only the hidden cell has it.
    const struct
    {
        const char *Name;
        std::string Peer;
        std::vector<CatalogueRow> Items;
        std::vector<QString> ValueCells; // from column 7 on
    } cases[] = {
        {"first item hidden and unreadable", full,
         {{"序列号", absent, "0"}, {"亮度等级", ClockOid(21)}, {"主服务器", ClockOid(8)}},
         {unknown, unknown, ""}},
        {"hidden item failing after shown ones", partial,
         {{"亮度等级", ClockOid(21)}, {"主服务器", ClockOid(8)}, {"同步周期", ClockOid(18), "0"},
          {"名称", ClockOid(1), "0"}, {"子网掩码", ClockOid(3)}, {"网关", ClockOid(4)}},
         {"9", "10.9.9.9", unknown, "", unknown, ""}},
        {"shown item failing keeps it in its own cell alone", partial,
         {{"亮度等级", ClockOid(21)}, {"同步周期", ClockOid(18)}, {"主服务器", ClockOid(8)}},
         {"9", unknown, ""}},
        {"no shown cell after the hidden item", partial,
         {{"亮度等级", ClockOid(21)}, {"同步周期", ClockOid(18), "0"}},
         {"9", unknown}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetInventory(console, {c.Peer});
        SetCatalogue(console, c.Items);
        // The grid is not set up between the cases, so each reading also lays out the columns of
        // its own catalogue.
        ASSERT_TRUE(ReadAllClocks(console));
        ASSERT_EQ(console.Grid.RowCount(), 1);
        const std::vector<QString> row = RowTexts(console.Grid, 0);
        ASSERT_EQ(row.size(), 7 + c.Items.size());
        EXPECT_EQ(row[0], QString::fromStdString(c.Peer));
        // Compares the hidden cells as well, since the grid keeps their texts.
        EXPECT_EQ(std::vector<QString>(row.begin() + 7, row.end()), c.ValueCells);
    }
}

TEST_F(ReadingControllerTest, EveryShownColumnIsPaintedAlsoPastTheTwentiethColumn)
{
    FixedLook look;
    SetInventory(console, fleet.StartStandard(2));
    // Sixteen items, three of them hidden: columns 7 to 22, of which 20 to 22 lie past the capacity.
    const std::set<int> hiddenColumns{9, 13, 18};
    std::vector<CatalogueRow> items;
    for (int item = 0; item < 16; ++item) {
        const bool hidden = hiddenColumns.count(7 + item) > 0;
        items.push_back({"项目" + std::to_string(item), ClockOid(item % 2 == 0 ? 18 : 21), hidden ? "0" : "1.0", 3});
    }
    SetCatalogue(console, items);
    // Wide enough for all shown columns, which the check against image.width() below confirms for
    // each cell.
    console.Grid.resize(1220, 300);
    console.Grid.setFocusPolicy(Qt::NoFocus); // rows are drawn in the normal look, not the focus look
    console.Grid.show();

    ASSERT_TRUE(ReadAllClocks(console));
    ASSERT_EQ(console.Grid.RowCount(), 2);
    ASSERT_EQ(console.Grid.columnCount(), 23);
    // A selected row would be drawn in selection colours and fail the comparison of pixels.
    console.Grid.clearSelection();
    QCoreApplication::processEvents();
    // Only the viewport is grabbed, without the headings, and the cell rectangles are used on the
    // image without any shift.
    const QImage image = console.Grid.viewport()->grab().toImage();

    for (int row = 0; row < 2; ++row) {
        const QRgb text = GetPaletteColor(row % 2 == 0 ? BLACK : BLUE).rgb();
        for (int column = 0; column < 23; ++column) {
            if (hiddenColumns.count(column))
                continue;
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            // A cell without text would have no text pixels to count, so this tells missing text
            // from missing paint.
            ASSERT_FALSE(console.Grid.GetItemText(row, column).isEmpty());
            const QRect outer = console.Grid.GetCellRect(row, column, true);
            ASSERT_LE(outer.right(), image.width());
            const QRgb back = GetPaletteColor(column < 7 ? LIGHTGRAY : LIGHTBLUE).rgb();
            // The two left corners of the outer rectangle show that the background fills the cell
            // to its edge and not only behind the text.
            EXPECT_EQ(image.pixel(outer.topLeft()), back);
            EXPECT_EQ(image.pixel(outer.left(), outer.bottom()), back);
            const QRect inner = console.Grid.GetCellRect(row, column, false);
            int textPixels = 0;
            // bottom() and right() of a QRect are the last pixels inside it, hence the <= in both
            // loops.
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x)
                    textPixels += image.pixel(x, y) == text;
            // Counts only pixels in exactly the text colour. Smoothed edges of the characters are
            // mixtures and do not match, so a small minimum is enough.
            EXPECT_GT(textPixels, 5);
        }
    }
}

TEST_F(ReadingControllerTest, ManyClocksAtOnceFillTheGridAsOneClockAfterAnotherDoes)
{
    std::vector<std::string> peers = fleet.StartStandard(5);
    // After the insertions the silent clocks are in rows 1 and 7 and the partly answering one is
    // in row 3. Clocks that finish late thus lie between clocks that finish early.
    peers.insert(peers.begin() + 1, SimClockFleet::DeadPeer());
    peers.insert(peers.begin() + 3, fleet.Start(ClockOid(21) + " i ro 9\n" + ClockOid(8) + " a ro 10.9.9.9\n"));
    peers.push_back(SimClockFleet::DeadPeer());
    SetInventory(console, peers);
    std::vector<CatalogueRow> items = FiveItems();
    items[2].Flag = "0"; // a hidden item: the partly answering clock fails on it
    SetCatalogue(console, items);
    SetUpGrid(console.Grid, *console.CurrentSite());

    // Reads all clocks with the given concurrency and returns what the grid then shows: the texts
    // of each row, and its text colours followed by its background colours.
    const auto readWith = [this](int concurrency) {
        console.Reading().Concurrency = concurrency;
        EXPECT_TRUE(ReadAllClocks(console));
        std::vector<std::vector<QString>> texts;
        std::vector<std::vector<int32_t>> colours;
        for (int row = 0; row < console.Grid.RowCount(); ++row) {
            texts.push_back(RowTexts(console.Grid, row));
            const std::unique_ptr<RowColors> record = ShownRowColours(console.Grid, row);
            // Copied, because the record is freed at the end of each pass through the loop.
            colours.emplace_back(record->TextColors.get(), record->TextColors.get() + record->SlotCount);
            colours.back().insert(colours.back().end(), record->BackColors.get(), record->BackColors.get() + record->SlotCount);
        }
        return std::make_pair(texts, colours);
    };
    const auto parallel = readWith(8);
    // Kept before the Reset, which starts the count again for the serial reading.
    const int mostAtOnce = requests.MostAtOnce;
    requests.Reset();
    const auto serial = readWith(1);

    ASSERT_EQ(parallel.first.size(), peers.size());
    EXPECT_EQ(parallel.first, serial.first);
    EXPECT_EQ(parallel.second, serial.second);
    EXPECT_EQ(parallel.first[1][7], QString::fromUtf8("未知"));
    EXPECT_EQ(parallel.first[3][9], QString::fromUtf8("未知")); // its own, hidden cell
    EXPECT_EQ(parallel.first[3][10], QString::fromUtf8("未知")); // and the first shown one after it
    // Without an overlap of requests the parallel reading would have been a serial one, and the
    // equal grids would prove nothing.
    EXPECT_GT(mostAtOnce, 1);
    EXPECT_LE(mostAtOnce, 8);
    EXPECT_EQ(requests.MostAtOnce, 1);
}

TEST_F(ReadingControllerTest, TheStatusLineShowsHowFarAReadingHasGot)
{
    const std::vector<std::string> live = fleet.StartStandard(3);
    SetInventory(console, {live[0], SimClockFleet::DeadPeer(), live[1], live[2]});
    SetCatalogue(console, FiveItems());
    // Holds the silent clock between its two attempts long enough for 3/4 to be seen on the status
    // line.
    console.Reading().RetryPause = 1000ms;

    ToggleReading(console);
    EXPECT_EQ(console.Status, QString::fromUtf8("读取中 0/4 台，未知 0"));
    EXPECT_TRUE(console.ProgressShown);
    // The silent clock is neither done nor unknown yet: it counts as 未知 only after its second
    // attempt has failed too.
    ASSERT_TRUE(WaitUntil([this] { return console.Status == QString::fromUtf8("读取中 3/4 台，未知 0"); }));
    EXPECT_EQ(console.Done, 3); // the silent clock is in its pause; the others are done
    ASSERT_TRUE(WaitUntil([this] { return !console.Reading().IsRunning(); }));
    EXPECT_FALSE(console.ProgressShown);
    // The time taken differs from run to run, so only the text before and after it is compared.
    EXPECT_TRUE(console.Status.startsWith(QString::fromUtf8("读取完成：4 台，未知 1，用时 "))) << qPrintable(console.Status);
    EXPECT_TRUE(console.Status.endsWith(QString::fromUtf8(" 秒")));

    // A longer pause, so that the stop falls before the second attempt.
    console.Reading().RetryPause = 3000ms;
    ToggleReading(console);
    ASSERT_TRUE(WaitUntil([this] { return console.Status == QString::fromUtf8("读取中 3/4 台，未知 0"); }));
    ToggleReading(console);
    // Three clocks are done, also the one after the silent clock: the grid shows their values, and the
    // count says so.
    EXPECT_EQ(console.Status, QString::fromUtf8("读取已停止：3/4 台，未知 0"));
    EXPECT_EQ(FilledRows(console.Grid), 3);
    // The stopped clock's cell stays blank and does not show 未知, in line with the 0 unknown on the
    // status line.
    EXPECT_EQ(console.Grid.GetItemText(1, 7), "");
    EXPECT_EQ(console.Grid.GetItemText(3, 7), "2");
}

TEST_F(ReadingControllerTest, AStopCountsTheRowsTheGridShows)
{
    const std::vector<std::string> live = fleet.StartStandard(3);
    const std::string dead = SimClockFleet::DeadPeer();
    const struct
    {
        const char *Name;
        std::vector<std::string> Peers;
        // The values are the numbers StartStandard gave the clocks, which stay with the clock when
        // the silent one moves it to another row.
        std::vector<std::pair<int, int>> Filled; // every clock done: its row, and the value of its first item
    } cases[] = {
        {"the rows done after a slow first clock are filled all the same",
         {dead, live[0], live[1], live[2]},
         {{1, 0}, {2, 1}, {3, 2}}},
        {"rows handed on but not yet in the grid", {live[0], live[1], dead, live[2]}, {{0, 0}, {1, 1}, {3, 2}}},
    };
    // One place for each of the four clocks, so the silent one does not keep the others waiting.
    console.Reading().Concurrency = 4;
    console.Reading().RetryPause = 3000ms;
    SetCatalogue(console, FiveItems());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetInventory(console, c.Peers);
        SetUpGrid(console.Grid, *console.CurrentSite()); // four rows without values, as after start-up
        requests.Reset();

        // The user-interface thread is busy elsewhere while the live clocks are read and the silent one
        // has its first attempt fail: nothing of the reading has reached the grid yet.
        ToggleReading(console);
        // Counts the recorded requests to the live clocks. The lock is needed because workers add
        // to the list at the same time.
        const auto liveEnded = [&] {
            std::lock_guard lock(requests.Mutex);
            return std::count_if(requests.Peers.begin(), requests.Peers.end(),
                                 [&](const std::string &peer) { return peer != dead; });
        };
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // Sleeps without processing events, because WaitUntil would let results into the grid.
        // Three live clocks with five items each make the 15 requests, and one failure means the
        // silent clock's first attempt is over.
        while ((liveEnded() < 15 || requests.Failed < 1) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(liveEnded(), 15);
        // The stop itself has to bring the finished rows into the grid, as no event has been
        // processed since the start. Otherwise the status line would count clocks whose rows are
        // blank.
        StopReading(console);

        const int rowsShown = static_cast<int>(c.Filled.size());
        EXPECT_EQ(FilledRows(console.Grid), rowsShown);
        EXPECT_EQ(console.Grid.RowCount(), 4);
        EXPECT_EQ(console.Status, QString::fromUtf8("读取已停止：%1/4 台，未知 0").arg(rowsShown));
        for (const auto &[row, value] : c.Filled) {
            EXPECT_EQ(console.Grid.GetItemText(row, 0), QString::fromStdString(c.Peers[row]));
            EXPECT_EQ(console.Grid.GetItemText(row, 7), QString::number(value));
        }
        const int silentRow = static_cast<int>(std::find(c.Peers.begin(), c.Peers.end(), dead) - c.Peers.begin());
        // Blank and not 未知, since the silent clock still had an attempt to come.
        EXPECT_EQ(console.Grid.GetItemText(silentRow, 7), "");
        ProcessEventsFor(100ms); // nothing of the stopped reading comes after
        EXPECT_EQ(FilledRows(console.Grid), rowsShown);
        ASSERT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 5s));
    }
}

TEST_F(ReadingControllerTest, ARestartAsksNoClockBeforeTheStoppedRequestHasEndedAndKeepsTheUserInterfaceFree)
{
    const int delay = 500;
    const std::string slow = fleet.Start(StandardClockValues(6), {"--delay", std::to_string(delay)});
    SetInventory(console, {slow});
    // 2000 against a delay of 500, so the slow clock answers its first try and no repeat blurs the
    // count.
    SetReadTries(console, delay * 4);
    SetCatalogue(console, FiveItems());

    ToggleReading(console);
    // The first request has been sent but not answered, and the next two toggles fall inside its
    // 500 ms.
    ASSERT_TRUE(WaitUntil([this] { return requests.Running == 1; }));
    ToggleReading(console); // stopped during its first request
    ToggleReading(console); // and started again

    // Back on the user-interface thread while the stopped request is still under way, and the new
    // reading has not asked the clock.
    EXPECT_EQ(requests.Running, 1);
    EXPECT_EQ(requests.Total, 1);
    EXPECT_EQ(console.Caption, StopCaption);

    ASSERT_TRUE(WaitUntil([this] { return !console.Reading().IsRunning(); }, 60s));
    ASSERT_EQ(console.Grid.RowCount(), 1);
    EXPECT_EQ(console.Grid.GetItemText(0, 7), "6");
    // The restarted reading had to wait for the old request to end; two at once to this clock
    // would make this 2.
    EXPECT_EQ(requests.MostAtOnceToOneClock, 1);
}

TEST_F(ReadingControllerTest, AClockNeverGetsTwoRequestsAtOnceAcrossStopsAndRestarts)
{
    std::vector<std::string> peers;
    for (int clock = 0; clock < 3; ++clock)
        peers.push_back(fleet.Start(StandardClockValues(clock), {"--delay", "15"}));
    SetInventory(console, peers);
    SetReadTries(console, 1000);
    SetCatalogue(console, FiveItems());
    // Different clocks may be asked at the same time; the limit checked below is one request for
    // each clock.
    console.Reading().Concurrency = 3;

    for (int i = 0; i < 60; ++i) {
        ToggleReading(console);
        // Waits of 0 to 40 ms against a delay of 15 ms for each answer, so the stops fall within
        // different requests of a reading.
        ProcessEventsFor(std::chrono::milliseconds(i % 11 * 4));
    }
    StopReading(console);
    ASSERT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 10s));
    // Makes sure that requests really went out; with none, the check for overlaps would be worth
    // nothing.
    EXPECT_GT(requests.Total, 10);
    EXPECT_EQ(requests.MostAtOnceToOneClock, 1);
}

TEST_F(ReadingControllerTest, ALocalFailureShowsAsSuchOnTheStatusLineAndInTheSiteLogAndNoClockIsUnknown)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path()); // where the site log goes
    SetInventory(console, fleet.StartStandard(4));
    SetCatalogue(console, FiveItems());
    SetUpGrid(console.Grid, *console.CurrentSite());
    console.Reading().Concurrency = 4;
    const QString failure = QString::fromUtf8("本机资源不足：无法创建读取线程（%1）")
                                .arg(QString::fromStdString(std::generic_category().message(EAGAIN)));
    for (int failing : {0, 2}) {
        SCOPED_TRACE(failing == 0 ? "no thread at all" : "the third thread");
        // Copies of the lambda share this one count through the pointer. An atomic held by value
        // could not be copied at all.
        auto started = std::make_shared<std::atomic<int>>(0);
        console.Reading().StartThread = [started, failing](std::function<void()> body) {
            // Compares the number of threads started before this one: 0 makes the first start
            // fail, and 2 the third, with two threads already running.
            if ((*started)++ == failing)
                throw std::system_error(EAGAIN, std::generic_category());
            return std::jthread(std::move(body));
        };
        ToggleReading(console);
        ASSERT_TRUE(WaitUntil([this] { return !console.Reading().IsRunning(); }));
        EXPECT_EQ(console.Caption, ReadCaption);
        EXPECT_FALSE(console.ProgressShown);
        // The count is taken from the grid, because with two threads running before the failure
        // the number of clocks done is not fixed.
        const QString expected = failure
            + QString::fromUtf8("，读取已停止：%1/4 台，未知 0").arg(FilledRows(console.Grid));
        EXPECT_EQ(console.Status, expected);
        EXPECT_NE(FileText(folder.File("clockadmin.log")).find(expected.toStdString()), std::string::npos);
        // A thread that cannot be created says nothing about a clock, so none may be marked as not
        // answering.
        for (int row = 0; row < console.Grid.RowCount(); ++row)
            EXPECT_NE(console.Grid.GetItemText(row, 7), QString::fromUtf8("未知")) << row;
        ASSERT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 5s));
    }
    // With the replacement gone, a normal reading must work again and nothing of the failures may
    // hold it back.
    console.Reading().StartThread = {};
    ASSERT_TRUE(ReadAllClocks(console));
    EXPECT_EQ(console.Grid.RowCount(), 4);
}

TEST_F(ReadingControllerTest, AnEndedReadingIsAnnouncedWithItsSiteWhatItFoundAndWhetherItWasStopped)
{
    std::vector<std::string> peers = fleet.StartStandard(2);
    peers.push_back(SimClockFleet::DeadPeer());
    SetInventory(console, peers);
    SetCatalogue(console, FiveItems());
    SetUpGrid(console.Grid, *console.CurrentSite());
    struct Announced
    {
        std::shared_ptr<const Site> ReadSite;
        SiteReading Found;
        // These two start with values the test does not expect, so a field the receiver failed to
        // fill would be noticed.
        bool RunningThen = true;
        ReadingPurpose Purpose = ReadingPurpose::Watch;
    };
    // Every clock done, and stopped, apart.
    std::vector<Announced> announced;
    std::vector<Announced> stopped;
    QObject::connect(&console.Reading(), &CReadingController::ReadingEnded,
                     [&](const std::shared_ptr<const Site> &site, const SiteReading &reading, ReadingPurpose purpose,
                         ReadingOutcome outcome, std::chrono::system_clock::time_point) {
                         (outcome == ReadingOutcome::Complete ? announced : stopped)
                             .push_back({site, reading, console.Reading().IsRunning(), purpose});
                     });

    // One clock after another: the silent clock holds the reading up, and it is stopped there.
    console.Reading().Concurrency = 1;
    console.Reading().RetryPause = 3000ms;
    ToggleReading(console);
    ASSERT_TRUE(WaitUntil([this] { return FilledRows(console.Grid) == 2; }));
    StopReading(console);
    ASSERT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 5s));
    // Lets a late announcement arrive before the lists are checked.
    ProcessEventsFor(50ms);
    EXPECT_TRUE(announced.empty());
    // The stopped one is announced as such, with the two clocks it got to.
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_FALSE(stopped[0].RunningThen);
    EXPECT_EQ(stopped[0].Purpose, ReadingPurpose::Read);
    // The reading has one place for each clock of the site; the place of a clock not finished
    // before the stop is empty.
    ASSERT_EQ(stopped[0].Found.Clocks.size(), 3u);
    EXPECT_EQ(std::count_if(stopped[0].Found.Clocks.begin(), stopped[0].Found.Clocks.end(),
                            [](const std::optional<ClockReading> &clock) { return clock.has_value(); }),
              2);

    console.Reading().RetryPause = 200ms;
    // Taken before the reading, so that the comparison below shows it was announced with this very
    // site object.
    const std::shared_ptr<const Site> site = console.CurrentSite();
    ASSERT_TRUE(ReadAllClocks(console));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(stopped.size(), 1u);
    EXPECT_EQ(announced[0].ReadSite, site);
    EXPECT_FALSE(announced[0].RunningThen); // a receiver may start the next reading
    ASSERT_EQ(announced[0].Found.Clocks.size(), 3u);
    // A clock read in full has no failed item and one value for each of the five items.
    for (size_t clock = 0; clock < 2; ++clock) {
        ASSERT_TRUE(announced[0].Found.Clocks[clock].has_value()) << clock;
        EXPECT_FALSE(announced[0].Found.Clocks[clock]->FailedItem.has_value()) << clock;
        EXPECT_EQ(announced[0].Found.Clocks[clock]->Values.size(), 5u) << clock;
    }
    // After a complete reading a silent clock has an entry too, with its first item, index 0, as
    // the failed one. That differs from the empty place it has after a stop.
    ASSERT_TRUE(announced[0].Found.Clocks[2].has_value());
    EXPECT_EQ(announced[0].Found.Clocks[2]->FailedItem, 0u);
    // The announced values and those the controller keeps for the grid must agree.
    EXPECT_EQ(announced[0].Found.Clocks[0]->Values, console.Reading().ShownReading().Clocks[0]->Values);
}

// The clocks that answered nothing in the reading the grid shows are asked first by the next reading;
// the grid shows what it would have shown without that.
TEST_F(ReadingControllerTest, TheNextReadingAsksFirstTheClocksThatAnsweredNothingInTheOneShown)
{
    console.Reading().Concurrency = 1; // one clock after another: the order of the requests is the order taken
    const std::vector<std::string> peers = fleet.StartStandard(4);
    // The third clock stops answering but keeps its place in the inventory.
    fleet.SetSilent(peers[2], true);
    SetInventory(console, peers);
    // A short timeout and no retries keep the two readings of the silent clock quick.
    SetReadTries(console, 50, 0);
    SetCatalogue(console, FiveItems());
    SetUpGrid(console.Grid, *console.CurrentSite());
    // Reduces the recorded requests to the clocks in the order they were first asked, as a clock
    // is asked several times in one reading.
    const auto clocksAsked = [this] {
        std::lock_guard lock(requests.Mutex);
        std::vector<std::string> asked;
        for (const std::string &peer : requests.Peers) {
            if (std::find(asked.begin(), asked.end(), peer) == asked.end())
                asked.push_back(peer);
        }
        return asked;
    };

    ASSERT_TRUE(ReadAllClocks(console));
    // No earlier reading is shown yet, so the clocks are taken in the order of the inventory.
    EXPECT_EQ(clocksAsked(), peers);
    std::vector<std::vector<QString>> shown;
    for (int row = 0; row < 4; ++row)
        shown.push_back(RowTexts(console.Grid, row));
    EXPECT_EQ(shown[2][7], QString::fromUtf8("未知"));

    requests.Reset();
    ASSERT_TRUE(ReadAllClocks(console));
    // Only the silent clock moves to the front; the other three keep their order among themselves.
    EXPECT_EQ(clocksAsked(), (std::vector<std::string>{peers[2], peers[0], peers[1], peers[3]}));
    // The order of asking must not show: each clock keeps its own row with the same texts as
    // before.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(RowTexts(console.Grid, row), shown[static_cast<size_t>(row)]) << row;
}
