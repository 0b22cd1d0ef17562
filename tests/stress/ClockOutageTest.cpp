#include "ConsoleFixture.h"
#include "CountingReader.h"
#include "ReadingFixture.h"
#include "reading/GridSetUp.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The objects read from every clock, and what a clock started with StandardClockValues(index) answers.
const int Objects[] = {21, 2, 18, 8};

std::vector<QString> Values(int index)
{
    return {QString::number(index % 21), QString("192.0.2.%1").arg(10 + index), "60", "198.51.100.1"};
}

class ClockOutageTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        peers = fleet.StartStandard(4);
        SetInventory(Console, peers);
        std::vector<CatalogueRow> items;
        for (const int n : Objects)
            items.push_back({"对象" + std::to_string(n), ClockOid(n)});
        SetCatalogue(Console, items);
        SetUpGrid(Console.Grid(), *Console.CurrentSite());
        // One clock after another, so that the outage meets the readings at the moments planned.
        Console.Reading().Readers = CountingReader::Source();
        Console.Reading().Concurrency = 1;
    }
    void TearDown() override
    {
        StopReading(Console);
        EXPECT_TRUE(Console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 5s));
    }

    std::vector<QString> ValueCells(int row)
    {
        const std::vector<QString> texts = RowTexts(Console.Grid(), row);
        return std::vector<QString>(texts.begin() + 7, texts.end());
    }

    void ReadAll()
    {
        Press(1017);
        ASSERT_TRUE(WaitUntil([this] { return !Console.Reading().IsRunning(); }));
        ASSERT_EQ(Console.Grid().RowCount(), 4);
    }

    SimClockFleet fleet;
    std::vector<std::string> peers;
    CountingReader reader;
};

} // namespace

TEST_F(ClockOutageTest, AClockThatDiesShowsUnknownAndItsValuesAgainOnceItIsBack)
{
    ASSERT_NO_FATAL_FAILURE(ReadAll());
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(ValueCells(row), Values(row)) << "row " << row;

    // Clock 1 dies right after its first value; clock 3 dies after its second and is back while the
    // worker waits for its second attempt. The worker waits at those points while the test's own thread
    // stops and starts the clocks: a clock dies with the thread that started it.
    const std::string dying = peers[1], flickering = peers[3];
    const std::string first = ClockOid(Objects[0]), second = ClockOid(Objects[1]), third = ClockOid(Objects[2]);
    bool flickeringBack = false;
    const auto onTestThread = [](const std::function<void()> &action) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), action, Qt::BlockingQueuedConnection);
    };
    CountingReader::AfterRequest = [&](const std::string &peer, const std::string &objectId, bool read) {
        if (peer == dying && objectId == first && read)
            onTestThread([&] { fleet.Stop(dying); });
        if (peer == flickering && objectId == second && read)
            onTestThread([&] { fleet.Stop(flickering); });
        if (peer == flickering && objectId == third && !read && !flickeringBack) {
            onTestThread([&] { fleet.Restart(flickering); });
            flickeringBack = true;
        }
    };
    CountingReader::Reset();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(ReadAll());
    const double outageReading = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CountingReader::AfterRequest = nullptr;
    const int failedAttempts = CountingReader::Failed;

    EXPECT_EQ(ValueCells(0), Values(0));
    EXPECT_EQ(ValueCells(1), (std::vector<QString>{Values(1)[0], QString::fromUtf8("未知"), "", ""}));
    EXPECT_EQ(ValueCells(2), Values(2));
    EXPECT_EQ(ValueCells(3), Values(3)); // its second attempt found it back
    EXPECT_TRUE(flickeringBack);
    EXPECT_EQ(failedAttempts, 3); // two for the dead clock, one for the one that came back

    fleet.Restart(dying);
    ASSERT_NO_FATAL_FAILURE(ReadAll());
    int wholeRows = 0;
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(ValueCells(row), Values(row)) << "row " << row;
        wholeRows += ValueCells(row) == Values(row);
    }
    EXPECT_EQ(CountingReader::MostAtOnce, 1);

    std::printf("outage: the reading in which one clock died after its first value and another was gone and back "
                "within the pause took %.2f s with %d failed attempts; the dead clock's row: value, 未知, nothing "
                "after; the following reading: %d of 4 rows whole\n",
                outageReading, failedAttempts, wholeRows);
}
