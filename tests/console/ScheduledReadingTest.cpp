/*
 * Ticks the console by hand under a fixed clock and checks what the schedule does at each moment.
 * A due tick with the auto-save box 1018 checked does two things: it saves the reading shown so
 * far and starts a new one. The tests move the clock, tick, and then look at the export folder,
 * the running state and the caption of button 1017. The clock starts at 08:30:00, the first
 * scheduled time, so a first tick without further changes is already due.
 */
#include "ConsoleFixture.h"
#include "FixedClock.h"
#include "ReadingValues.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "controls/SegmentClock.h"
#include "controls/StatusLine.h"
#include "platform/SiteLog.h"
#include "reading/GridSetUp.h"
#include "reading/ReadingController.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class ScheduledReadingTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        SetClocks({"127.0.0.1:1", "127.0.0.1:2"});
        EditSite(Console, [](Site &site) {
            site.ColumnCatalogue = {{"亮度等级", ".1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 0}};
        });
        // The grid is set up after the catalogue has its item, and the shown reading is set after
        // that.
        SetUpGrid(Console.Grid(), CurrentSite());
        Console.Reading().SetShownReading(ReadingOf({{"5"}})); // what the previous reading found
        EditSite(Console, [&](Site &site) {
            site.ScheduleTable.ExportFolder = folder.Path();
            site.ScheduleTable.TimeText = {"083000", "120000"};
        });
    }
    // A due tick leaves a reading running. It is stopped here, while the folders and the fixed
    // clock still exist: they are members of this class and are destroyed before the
    // ConsoleFixture base.
    void TearDown() override
    {
        StopReading(Console);
        EXPECT_TRUE(Console.Reading().WaitForStopped(std::chrono::steady_clock::now() + std::chrono::seconds(2)));
    }

    size_t Records() const
    {
        size_t count = 0;
        // The comparison adds 1 for a workbook and 0 for anything else in the folder.
        for (const auto &entry : std::filesystem::directory_iterator(folder.Path()))
            count += entry.path().extension() == ".xls";
        return count;
    }

    TemporaryFolder folder;
    // The current folder, where the site log goes.
    TemporaryFolder site;
    CurrentDirectory here{site.Path()};
    FixedClock clock{LocalTime(2026, 12, 14, 8, 30, 0)};
};

} // namespace

// The clock stands at a scheduled time, so it is the unchecked box alone that holds back the save
// and the reading.
TEST_F(ScheduledReadingTest, WithoutAutoSaveOnlyTheDisplayChanges)
{
    Check(1018, false);
    Console.OnTick();
    EXPECT_EQ(Console.SegmentClock().Text(), "08.30.00");
    EXPECT_FALSE(Console.Reading().IsRunning());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(ScheduledReadingTest, AScheduledSecondStartsAReadingAndSavesThePreviousReading)
{
    Check(1018, true);
    Console.OnTick();
    EXPECT_TRUE(Console.Reading().IsRunning());
    EXPECT_EQ(Console.ControlText(1017), StopCaption);
    const std::string saved = folder.File("20261214083000.xls");
    ASSERT_TRUE(std::filesystem::exists(saved));
    // The new reading's first change comes after the tick, so the save holds the earlier reading.
    EXPECT_EQ(ReadXls(saved)[0].Rows[1][7], XlsCell("5"));

    clock.Moment += std::chrono::seconds(1); // the next second matches nothing
    // With the first record gone, an empty folder proves that the second tick saved nothing.
    std::filesystem::remove(saved);
    Console.OnTick();
    EXPECT_TRUE(Console.Reading().IsRunning());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(ScheduledReadingTest, TwoRowsWithOneTimeStartOneReading)
{
    EditSite(Console, [](Site &site) { site.ScheduleTable.TimeText[1] = "083000"; });
    Check(1018, true);
    Console.OnTick();
    EXPECT_EQ(Records(), 1u);
    // Two saves in the same second would share one file name, so the record count needs this check
    // beside it: a second start would have turned the reading off again.
    EXPECT_TRUE(Console.Reading().IsRunning()); // not started and stopped again at once
    EXPECT_EQ(Console.ControlText(1017), StopCaption);
}

TEST_F(ScheduledReadingTest, TwoTicksInOneSecondRunTheTimeOnce)
{
    Check(1018, true);
    Console.OnTick();
    ASSERT_TRUE(Console.Reading().IsRunning());
    // Removed so that a second save within the same second would show as a new file.
    std::filesystem::remove(folder.File("20261214083000.xls"));
    // The moment is now 08:30:00.6, still inside the second that has already run.
    clock.Moment += std::chrono::milliseconds(600); // a late tick followed by a punctual one
    Console.OnTick();
    EXPECT_TRUE(Console.Reading().IsRunning());
    EXPECT_EQ(Console.ControlText(1017), StopCaption);
    EXPECT_EQ(Records(), 0u);
}

TEST_F(ScheduledReadingTest, ATimeMissedByABusyThreadRunsAtTheNextTickWithinAMinute)
{
    Check(1018, true);
    const struct
    {
        std::chrono::seconds Late;
        bool Runs;
    } cases[] = {{std::chrono::seconds(59), true}, {std::chrono::seconds(60), false}};
    for (const auto &c : cases) {
        // The reading that an earlier round started must be over, or IsRunning would say nothing
        // about this round.
        StopReading(Console);
        ASSERT_TRUE(Console.Reading().WaitForStopped(std::chrono::steady_clock::now() + std::chrono::seconds(2)));
        // Each case has a day of its own, 15 December for 59 seconds and 16 December for 60, so
        // that neither meets a time that has already run that day.
        const Clock::TimePoint scheduled = LocalTime(2026, 12, 14, 8, 30, 0) + std::chrono::hours(24 * (c.Runs ? 1 : 2));
        // This tick at 08:29:50 comes before the scheduled time; the next one the console sees is
        // at 08:30:59 or 08:31:00.
        clock.Moment = scheduled - std::chrono::seconds(10);
        Console.OnTick();
        clock.Moment = scheduled + c.Late; // the thread was busy in between
        Console.OnTick();
        // The record is named after the tick that ran and not after the scheduled time: 59 seconds
        // late gives 20261215083059.xls.
        const std::string record = folder.File(FormatLocalTime(clock.Moment, "%Y%m%d%H%M%S") + ".xls");
        EXPECT_EQ(std::filesystem::exists(record), c.Runs) << c.Late.count() << " s late";
        EXPECT_EQ(Console.Reading().IsRunning(), c.Runs) << c.Late.count() << " s late";
    }
}

TEST_F(ScheduledReadingTest, AFailedScheduledSaveShowsOnTheStatusLineAndTheNextTimeTriesAgain)
{
    EditSite(Console, [&](Site &edited) { edited.ScheduleTable.ExportFolder = "D:\\记录"; });
    Check(1018, true);
    Console.OnTick();
    // The reading that the schedule started reports its progress meanwhile; the failure stays, in red.
    ASSERT_TRUE(WaitUntil([this] { return !Console.StatusLine().ReadingText().isEmpty(); }));
    // Gives the running reading time to report more progress, which must not displace the saving
    // text.
    ProcessEventsFor(std::chrono::milliseconds(300));
    const QString shown = Console.StatusLine().Text(StatusKind::Saving);
    EXPECT_TRUE(Console.StatusLine().IsFailure(StatusKind::Saving));
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("定时保存记录失败: "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("D:\\记录"))) << shown.toStdString();
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty()); // no box waits for an operator who is not there
    EXPECT_TRUE(Console.Reading().IsRunning()); // the reading started all the same
    EXPECT_EQ(FileText(site.File(SiteLog::FileName)), "2026-12-14 08:30:00 " + shown.toStdString() + "\n");

    EditSite(Console, [&](Site &edited) { edited.ScheduleTable.ExportFolder = folder.Path(); });
    // The second scheduled time. The first is hours past by now, so it is not made up for.
    clock.Moment = LocalTime(2026, 12, 14, 12, 0, 0);
    Console.OnTick();
    const std::string record = folder.File("20261214120000.xls");
    EXPECT_TRUE(std::filesystem::exists(record));
    ProcessEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(Console.StatusLine().Text(StatusKind::Saving).toStdString(), "定时保存记录 " + record); // the failure is gone
    EXPECT_FALSE(Console.StatusLine().IsFailure(StatusKind::Saving));
    // The status line shows just the latest save, while the log keeps the failure and adds the
    // success below it.
    EXPECT_EQ(FileText(site.File(SiteLog::FileName)), "2026-12-14 08:30:00 " + shown.toStdString() + "\n"
                                                          + "2026-12-14 12:00:00 定时保存记录 " + record + "\n");
}

// The text 006000 gives 0 hours and 60 minutes, 60 * 60 = 3600 seconds, which is due at 01:00:00.
// The file name comes from the clock, so it reads 010000.
TEST_F(ScheduledReadingTest, ATextThatIsNotATimeOfDayStillConverts)
{
    EditSite(Console, [](Site &site) { site.ScheduleTable.TimeText[0] = "006000"; }); // sixty minutes: 01:00:00
    clock.Moment = LocalTime(2026, 12, 14, 1, 0, 0);
    Check(1018, true);
    Console.OnTick();
    EXPECT_TRUE(std::filesystem::exists(folder.File("20261214010000.xls")));
}
