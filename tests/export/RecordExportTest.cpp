/*
 * Checks how the grid is written to an .xls record, by hand and on schedule, and what is left on
 * disk when a save fails or its process is killed. The fixture fills the shared DeviceInventory
 * and ColumnCatalogue tables, sets the grid up from them and puts a distinct text in each item
 * cell. The tests then save and read the file back with ReadXls. For the kill test the binary
 * starts itself again as a child that runs one otherwise disabled test, and an environment
 * variable carries the target path to it.
 */
#include "ConsoleFixture.h"
#include "FixedClock.h"
#include "GuiWait.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "console/MonitoringTables.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "snmp/GridSetUp.h"
#include "snmp/PollWorker.h"
#include "workbook/RecordExport.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves the declaration of environ to the program that uses it.
extern char **environ;

namespace {

class RecordExportTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        SetClocks({"127.0.0.10", "127.0.0.11", "127.0.0.12"});
        // Multi-byte text with a single quote in it, which has to come back from the workbook
        // unchanged.
        DeviceInventory.Location[1] = "二号楼 O'Brien 厅";
        ColumnCatalogue.Count = 3;
        const char *names[] = {"亮度等级", "同步周期", "主服务器"};
        for (int item = 0; item < 3; ++item) {
            ColumnCatalogue.ItemName[item] = names[item];
            ColumnCatalogue.ObjectId[item] = ".1.3.6.1.4.1.12.807.3.1.1.2.21.0";
            ColumnCatalogue.DisplayFlag[item] = item == 1 ? "0" : "1.0"; // the second one is hidden
            ColumnCatalogue.DisplayWidth[item] = 10;
        }
        // The tables must be filled before this call, since the grid takes its rows and columns
        // from them.
        SetUpGrid(Console.Grid());
        // What a reading would have left: every value under its own item, hidden ones included.
        for (int row = 0; row < 3; ++row)
            for (int item = 0; item < 3; ++item)
                Console.Grid().SetItemText(row, 7 + item, QString::fromUtf8("值%1-%2").arg(row).arg(item));
    }

    // Seven fixed headings, then the three items; the hidden second one is expected in the file as
    // well.
    static XlsRow Header()
    {
        return {"IP地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号", "亮度等级", "同步周期", "主服务器"};
    }

    // Takes the expectation from the grid's own texts. Only column 1 depends on the kind of save:
    // with numberAsInteger the text "2" becomes the number 2, otherwise it stays text.
    XlsRow ExpectedRow(int row, bool numberAsInteger)
    {
        XlsRow cells;
        for (int column = 0; column < 10; ++column) {
            const std::string text = Console.Grid().GetItemText(row, column).toStdString();
            if (column == 1 && numberAsInteger)
                cells.emplace_back(std::stoi(text));
            else
                cells.emplace_back(text.empty() ? XlsCell() : XlsCell(text));
        }
        return cells;
    }

    TemporaryFolder folder;
};

} // namespace

TEST_F(RecordExportTest, ManualAndScheduledSavesHoldEveryClockAndEveryItem)
{
    for (const bool manual : {true, false}) {
        const std::string path = folder.File(manual ? "manual.xls" : "scheduled.xls");
        std::string error;
        // The two saves differ only in the type of the number column: integer by hand, text on
        // schedule.
        ASSERT_TRUE(WriteRecordWorkbook(Console.Grid(), path,
                                        manual ? RecordNumberColumn::Integer : RecordNumberColumn::Text, error))
            << error;
        const std::vector<XlsSheet> sheets = ReadXls(path);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].Name, RecordTableName);
        // The header and three clocks.
        ASSERT_EQ(sheets[0].Rows.size(), 4u);
        EXPECT_EQ(sheets[0].Rows[0], Header());
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(sheets[0].Rows[row + 1], ExpectedRow(row, manual)) << "row " << row;
    }
}

TEST_F(RecordExportTest, AnEmptyInventoryGivesTheHeaderAlone)
{
    // Only the inventory's count changes and the grid is not set up again, so the lone header
    // shows that the number of records follows the inventory.
    DeviceInventory.Count = 0;
    std::string error;
    ASSERT_TRUE(WriteRecordWorkbook(Console.Grid(), folder.File("empty.xls"), RecordNumberColumn::Integer, error));
    const std::vector<XlsSheet> sheets = ReadXls(folder.File("empty.xls"));
    ASSERT_EQ(sheets[0].Rows.size(), 1u);
    EXPECT_EQ(sheets[0].Rows[0], Header());
}

TEST_F(RecordExportTest, AFailedManualSaveKeepsTheEarlierFileAndSaysWhy)
{
    const std::string path = folder.File("records.xls");
    FileDialog::SetNextFileName(QString::fromStdString(path));
    // The first save succeeds and gives the bytes that the failed one must leave alone.
    SaveRecords(Console.Grid(), &Console);
    ASSERT_TRUE(MessageBox::TakeRecorded().isEmpty());
    const std::string earlier = ReadBytes(path);

    Console.Grid().SetItemText(1, 1, "A-12"); // not a whole number for the INTEGER column
    FileDialog::SetNextFileName(QString::fromStdString(path));
    SaveRecords(Console.Grid(), &Console);
    const QStringList messages = MessageBox::TakeRecorded();
    ASSERT_EQ(messages.size(), 1);
    // Only the fixed start of the message is compared; the reason follows it.
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("保存记录失败: "))) << messages[0].toStdString();
    EXPECT_EQ(ReadBytes(path), earlier);
    EXPECT_EQ(std::filesystem::directory_iterator(folder.Path())->path().filename(), "records.xls");

    // The schedule's save takes the same text into its TEXT column.
    std::string error;
    ASSERT_TRUE(WriteRecordWorkbook(Console.Grid(), path, RecordNumberColumn::Text, error)) << error;
    // Row 2 of the sheet is row 1 of the grid, because the header takes row 0.
    EXPECT_EQ(ReadXls(path)[0].Rows[2][1], XlsCell("A-12"));

    FileDialog::SetNextFileName(QString()); // the operator cancels: nothing is touched
    SaveRecords(Console.Grid(), &Console);
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}

TEST_F(RecordExportTest, ScheduledSavesAreNamedByTheirSecondAndReplaceEachOther)
{
    // Time stands still for both saves, so they get the same name, 20120120190000.xls, and the
    // second has to replace the first.
    FixedClock clock(LocalTime(2012, 1, 20, 19, 0, 0));
    ScheduleTable.ExportFolder = folder.Path();
    AutoSaveRecords(Console.Grid());
    Console.Grid().SetItemText(0, 7, QString::fromUtf8("第二次"));
    AutoSaveRecords(Console.Grid());

    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder.Path()))
        files.push_back(entry.path().filename());
    // Comparing the whole list also shows that no other file stays behind in the folder.
    ASSERT_EQ(files, std::vector<std::string>{"20120120190000.xls"});
    EXPECT_EQ(ReadXls(folder.File("20120120190000.xls"))[0].Rows[1][7], XlsCell("第二次"));
    EXPECT_EQ(AutoSavePath("/srv/records", "20120120190000"), "/srv/records/20120120190000.xls");
}

// Run in a child process by the test below: saves a large record again and again until killed.
TEST(RecordExportChild, DISABLED_SavesUntilKilled)
{
    // Without the variable there is no file to write, so a run that merely includes disabled tests
    // skips this one and does not loop forever.
    const char *target = std::getenv("RECORD_EXPORT_TARGET");
    if (!target)
        GTEST_SKIP() << "runs only as the child of KilledSaveLeavesTheEarlierFileWhole";
    ConsoleFixture fixture;
    std::vector<std::string> clocks;
    // The last number runs from 1 to 250 and then starts again: clocks 0 and 250 both get
    // 127.0.0.1. That keeps 500 addresses valid, each used twice.
    for (int i = 0; i < 500; ++i)
        clocks.push_back("127.0.0." + std::to_string(i % 250 + 1));
    fixture.SetClocks(clocks);
    ColumnCatalogue.Count = 12;
    for (int item = 0; item < 12; ++item)
        ColumnCatalogue.ItemName[item] = "项目" + std::to_string(item);
    SetUpGrid(fixture.Console.Grid());
    // Nothing in here ends the loop; the parent's SIGKILL does. A failed save is ignored and the
    // next one begins.
    for (;;) {
        std::string error;
        WriteRecordWorkbook(fixture.Console.Grid(), target, RecordNumberColumn::Integer, error);
    }
}

TEST_F(RecordExportTest, AKilledSaveLeavesTheEarlierFileWhole)
{
    const std::string path = folder.File("records.xls");
    std::string error;
    // This record has 4 rows and the child's have 501, so the two cannot be taken for each other.
    ASSERT_TRUE(WriteRecordWorkbook(Console.Grid(), path, RecordNumberColumn::Integer, error));
    const std::string earlier = ReadBytes(path);

    // These are mutable strings because posix_spawn takes arrays of char * and not of const char
    // *.
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=RecordExportChild.DISABLED_SavesUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string variable = "RECORD_EXPORT_TARGET=" + path;
    // Holds pointers only, into environ and into variable, so both must stay unchanged until the
    // last spawn. The closing null marks the end of the list.
    std::vector<char *> environment;
    for (char **entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    char *argv[] = {self.data(), filter.data(), disabled.data(), nullptr};

    int replaced = 0;
    for (int round = 0; round < 8; ++round) {
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environment.data()), 0);
        // Waits from 300 ms in round 0 to 979 ms in round 7, so that the kills land at different
        // points of the child's saves.
        ProcessEventsFor(std::chrono::milliseconds(300 + 97 * round));
        kill(child, SIGKILL);
        // Reaps the child and makes sure it has ended before the file is read.
        waitpid(child, nullptr, 0);
        // Whatever moment the kill hit, the record is either the earlier one or a complete new one.
        const std::string now = ReadBytes(path);
        // The comparison is with the record from before round 0. Once a child has replaced it,
        // later rounds find it changed too and go on to the full check.
        if (now == earlier)
            continue;
        ++replaced;
        const std::vector<XlsSheet> sheets = ReadXls(path);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].Rows.size(), 501u);
    }
    // Printed but not checked, as the count depends on how fast the machine saves.
    std::printf("killed saves: 8, of which the record was replaced whole in %d\n", replaced);
}
