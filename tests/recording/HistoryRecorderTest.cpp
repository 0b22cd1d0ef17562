// The console's writer of the store without a console: readings handed over from the user-interface thread
// are recorded on the recorder's thread, in order, and what became of each comes back as a signal; a store
// that cannot be opened is named, and tried again at the next reading.
#include "GuiWait.h"
#include "HistoryTestSite.h"
#include "StoreTestValues.h"
#include "TestSupport.h"
#include "recording/HistoryRecorder.h"
#include "store/ClockHistory.h"
#include "store/HistoryStore.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(HistoryRecorder, ReadingsGoToTheStoreInOrderAndWhatBecameOfEachComesBack)
{
    TemporaryFolder folder;
    const std::string path = folder.File(HistoryFileName);
    // The store's path is a folder at first: the recorder cannot open it.
    std::filesystem::create_directory(path);
    auto site = std::make_shared<const Site>(HistorySite(2));
    std::vector<RecordedReading> recorded;
    std::vector<QString> failures;
    {
        CHistoryRecorder recorder(path);
        QObject::connect(&recorder, &CHistoryRecorder::Recorded,
                         [&](const std::shared_ptr<const Site> &, const RecordedReading &reading) {
                             recorded.push_back(reading);
                         });
        QObject::connect(&recorder, &CHistoryRecorder::Failed,
                         [&](const QString &problem) { failures.push_back(problem); });
        recorder.Record(site, {Moment(0), {AnsweredClock(Moment(0), "10"), AnsweredClock(Moment(0), "11")}},
                        ReadingPurpose::Read, ReadingOutcome::Complete, Moment(1));
        ASSERT_TRUE(WaitUntil([&] { return failures.size() == 1; }));
        EXPECT_TRUE(failures[0].startsWith(QString::fromUtf8("读取没能记入历史数据库："))) << failures[0].toStdString();
        std::filesystem::remove(path);

        // Handed over one after another, without waiting: recorded in that order.
        for (int n = 1; n <= 20; ++n)
            recorder.Record(site,
                            {Moment(60 * n),
                             {AnsweredClock(Moment(60 * n), std::to_string(n % 3)),
                              n == 20 ? SilentClock(Moment(60 * n)) : AnsweredClock(Moment(60 * n), "11")}},
                            ReadingPurpose::Watch, ReadingOutcome::Complete, Moment(60 * n + 1));
        ASSERT_TRUE(WaitUntil([&] { return recorded.size() == 20; }));
        // Readings handed over as the recorder goes are recorded before it has gone.
        for (int n = 21; n <= 25; ++n)
            recorder.Record(site, {Moment(60 * n), {AnsweredClock(Moment(60 * n), "9")}}, ReadingPurpose::Read,
                            ReadingOutcome::Stopped, Moment(60 * n + 1));
    }
    ASSERT_EQ(recorded.size(), 20u);
    for (size_t i = 0; i < recorded.size(); ++i)
        EXPECT_EQ(recorded[i].ReadingId, static_cast<int64_t>(i + 1));
    ASSERT_EQ(recorded.back().SilentSince.size(), 2u);
    EXPECT_EQ(recorded.back().SilentSince[1], Moment(60 * 19));
    EXPECT_EQ(QueryRows(path,
                        "SELECT purpose, outcome, count(*), min(id), max(id) FROM readings GROUP BY 1, 2 ORDER BY 1"),
              (std::vector<std::string>{"read|stopped|5|21|25", "watch|complete|20|1|20"}));
    EXPECT_EQ(QueryRows(path, "SELECT DISTINCT program FROM readings"), std::vector<std::string>{"clockadmin"});
    // 0, 1, 2 by turns: every watch reading changed clock 1's 亮度, the first stopped one too.
    EXPECT_EQ(QueryRows(path, "SELECT count(*) FROM value_changes WHERE item_id = 1 AND clock_id = 1"),
              std::vector<std::string>{"21"});
}
