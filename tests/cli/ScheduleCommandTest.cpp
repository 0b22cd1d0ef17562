/*
 * Runs the schedule command as a live service and checks its output, log and saved records when it
 * is signalled or cannot start. The tests place the scheduled times relative to the current time,
 * wait for a line of output that shows the service has reached the wanted state, and only then
 * send the signal. After the exit, the records folder shows whether a reading was saved.
 */
#include "CliOutput.h"
#include "CliProcess.h"
#include "CliSite.h"
#include "platform/Clock.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> Records(const std::string &folder)
{
    std::vector<std::string> records;
    // The folder may be absent while nothing has been saved, and iterating over it would then
    // throw; such a site gives an empty list.
    if (std::filesystem::exists(folder))
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            records.push_back(entry.path().string());
    return records;
}

// A time of day a few seconds from now, as the schedule writes it; enough for the program to start.
std::string SecondsFromNow(int seconds)
{
    // Only the time of day is kept, so a sum past midnight wraps: 5 seconds after 23:59:58 gives
    // 000003.
    return FormatLocalTime(Clock::Current().Now() + std::chrono::seconds(seconds), "%H%M%S");
}

} // namespace

TEST(ScheduleCommand, ReadsAtTheScheduledTimeThenSavesThatReadingEvenWhenAskedToStopMeanwhile)
{
    SimClockFleet fleet;
    // The silent clock keeps the reading busy for its retry pause, long enough to stop it meanwhile.
    const std::vector<std::string> peers = {fleet.Start(StandardClockValues(0)), SimClockFleet::DeadPeer()};
    // The time 12 hours away counts in the start message but is not due during the test, so a
    // single record is expected below.
    CTestSite site(InventorySheet(peers), ScheduleSheet({SecondsFromNow(12 * 3600), SecondsFromNow(5)}, "records"));
    // The service runs from another folder, yet the relative name records is looked up inside the
    // site.
    TemporaryFolder caller;

    CCliProcess service({"--site", site.Path(), "schedule"}, caller.Path());
    ASSERT_TRUE(WaitFor([&] { return service.Out().find("定时读取开始: 2 台时钟") != std::string::npos; },
                        std::chrono::seconds(60)))
        << service.Out() << service.Err();
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(), 0) << service.Err();

    const std::vector<std::string> records = Records(site.File("records"));
    ASSERT_EQ(records.size(), 1u) << service.Out();
    const std::string &record = records[0];
    EXPECT_TRUE(record.ends_with(".xls"));
    TemporaryFolder console;
    WriteConsoleRecord(site.Path(), console.File("scheduled.xls"));
    const std::vector<XlsSheet> saved = ReadXls(record);
    EXPECT_TRUE(SameWorkbook(saved, ReadXls(console.File("scheduled.xls"))));
    ASSERT_EQ(saved[0].Rows.size(), 3u);
    EXPECT_EQ(saved[0].Rows[1][1], XlsCell(1100)); // 编号 a number, as in every record
    EXPECT_EQ(saved[0].Rows[2][7], XlsCell("未知"));

    const std::string out = service.Out();
    const std::string log = FileText(site.File("clockadmin.log"));
    for (const std::string &event :
         {"定时服务启动: 站点 " + site.Path() + "，2 个定时时间，2 台时钟", std::string("定时读取开始: 2 台时钟"),
          std::string("定时读取完成: 2 台时钟，1 台未知"), "定时保存记录 " + record,
          std::string("定时服务停止（收到 SIGTERM）")}) {
        EXPECT_NE(LineWith(out, {event}), "") << event << "\n" << out;
        EXPECT_NE(LineWith(log, {event}), "") << event << "\n" << log;
    }
    // In that order, the record before the stop.
    EXPECT_LT(out.find("定时保存记录"), out.find("定时服务停止"));
}

TEST(ScheduleCommand, StopsAtOnceWhileWaitingAndFailsWhenTheWorkbooksCannotBeRead)
{
    // An hour ago, as a time of day, comes round again only in about 23 hours, so the service is
    // waiting when the signal arrives and no record may appear.
    CTestSite site(InventorySheet({SimClockFleet::DeadPeer()}), ScheduleSheet({SecondsFromNow(-3600)}, "records"));
    {
        CCliProcess service({"schedule"}, site.Path());
        ASSERT_TRUE(WaitFor([&] { return service.Out().find("定时服务启动") != std::string::npos; },
                            std::chrono::seconds(60)))
            << service.Err();
        service.Signal(SIGINT);
        EXPECT_EQ(service.Wait(), 0);
        EXPECT_NE(LineWith(service.Out(), {"定时服务停止（收到 SIGINT）"}), "");
        EXPECT_TRUE(Records(site.File("records")).empty());
    }

    // The inner block has ended the first service, so only the next start meets the missing
    // workbook.
    std::filesystem::remove(site.File("ZZ.dat"));
    const CliResult failed = RunCli({"--site", site.Path(), "schedule"}, site.Path());
    EXPECT_EQ(failed.Status, 1);
    const std::string log = FileText(site.File("clockadmin.log"));
    for (const std::string &event :
         {std::string("数据库错误: 找不到工作簿文件“ZZ.dat”"), std::string("定时服务无法启动")}) {
        EXPECT_NE(LineWith(failed.Out, {event}), "") << failed.Out;
        EXPECT_NE(LineWith(log, {event}), "") << log;
    }
}
