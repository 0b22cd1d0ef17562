/*
 * Checks the files that the console writes from the shown reading, on button 1014 or on a timer
 * tick, against what WriteRecordWorkbook writes for the same site and reading. A test edits the
 * site, sets the shown reading, triggers the save, then reads the file back and compares its rows
 * with RecordRows. The file name is either handed over with FileDialog::SetNextFileName before the
 * press, or typed into the real dialog by a timer armed before it. Failures come from a small file
 * size limit or a folder that cannot be made; a manual save reports them in a box, a scheduled one
 * on the status line and in the site log.
 */
#include "RecordFixture.h"
#include "ConsoleFixture.h"
#include "FixedClock.h"
#include "ReadingValues.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "controls/StatusLine.h"
#include "platform/SiteLog.h"
#include "platform/SystemError.h"
#include "reading/ReadingController.h"
#include "site/RecordExport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The console's side of the records: "保存记录" and its dialog, and the scheduled save of the reading
// shown. What a record holds is the export's, shown by the tests of the site.
class RecordSavingTest : public testing::Test, public ConsoleFixture
{
protected:
    // The clocks come first, since the edit after them needs an entry at index 1 of the inventory.
    void SetUp() override
    {
        SetClocks({"127.0.0.10", "127.0.0.11", "127.0.0.12"});
        EditSite(Console, [&](Site &edited) { edited.DeviceInventory[1].Location = "二号楼 O'Brien 厅"; });
        EditSite(Console, AddRecordTestItems);
        Console.Reading().SetShownReading(ReadingOf(RecordTestValues()));
    }

    // The rows of the record of the console's site and this reading, as the export writes it.
    std::vector<XlsRow> RecordRows(const SiteReading &reading)
    {
        // The reference goes to a folder of its own, so it never shows up among the files a test
        // counts. It is an .xls even where the saved file is an .xlsx, because rows are compared
        // and not bytes. It reflects the site at the time of the call, so call it before the site
        // is edited again.
        TemporaryFolder elsewhere;
        std::string error;
        EXPECT_TRUE(WriteRecordWorkbook(CurrentSite(), reading, elsewhere.File("record.xls"), error)) << error;
        return ReadXls(elsewhere.File("record.xls"))[0].Rows;
    }

    TemporaryFolder folder;
    // The current folder, where the site log goes.
    TemporaryFolder site;
    // Needs the folder above it. Base classes are built before members, so ConsoleFixture's own
    // construction runs before the current folder changes.
    CurrentDirectory here{site.Path()};
};

} // namespace

TEST_F(RecordSavingTest, AManualSaveWritesTheReadingShownWhateverItHolds)
{
    // The first two cases hold fewer clocks than the inventory's three, so a save must cope with a
    // reading shorter than the site.
    const struct
    {
        const char *Name;
        SiteReading Reading;
        const char *Numbers[3]; // 编号 in the inventory, as the console's site has it now
    } cases[] = {
        {"no reading, as after 新  建", SiteReading(), {"1", "2", "3"}},
        {"a stopped reading that got to the first clock", ReadingOf({{"值0"}}), {"1", "2", "3"}},
        {"a reading of every clock", ReadingOf({{"值0"}, {"值1"}, {"值2"}}), {"A-01", "7", "1.0"}},
    };
    for (const auto &c : cases) {
        EditSite(Console, [&](Site &edited) {
            for (int clock = 0; clock < 3; ++clock)
                edited.DeviceInventory[clock].Number = c.Numbers[clock];
        });
        Console.Reading().SetShownReading(c.Reading);
        // From the second case on, both names already exist in the folder, so the save also has to
        // replace an earlier file.
        for (const char *name : {"records.xls", "records.xlsx"}) {
            const std::string path = folder.File(name);
            // Set again for each press: without a prepared name, the press opens the real dialog
            // and waits in it.
            FileDialog::SetNextFileName(QString::fromStdString(path));
            Press(1014);
            EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty()) << c.Name << ", " << name;
            const std::vector<XlsSheet> sheets = ReadRecordFile(path);
            ASSERT_EQ(sheets.size(), 1u) << c.Name << ", " << name;
            EXPECT_EQ(sheets[0].Name, RecordTableName) << c.Name << ", " << name;
            EXPECT_EQ(sheets[0].Rows, RecordRows(c.Reading)) << c.Name << ", " << name;
        }
    }
}

TEST_F(RecordSavingTest, AFailedManualSaveKeepsTheEarlierFileAndSaysWhy)
{
    for (const char *name : {"records.xls", "records.xlsx"}) {
        SCOPED_TRACE(name);
        TemporaryFolder records;
        const std::string path = records.File(name);
        // The number is "2" for the first save and "A-12" for the second, so the two records
        // differ and a replaced file would show in the byte comparison.
        EditSite(Console, [](Site &edited) { edited.DeviceInventory[1].Number = "2"; });
        FileDialog::SetNextFileName(QString::fromStdString(path));
        Press(1014);
        ASSERT_TRUE(MessageBox::TakeRecorded().isEmpty());
        const std::string earlier = ReadBytes(path);

        EditSite(Console, [](Site &edited) { edited.DeviceInventory[1].Number = "A-12"; });
        FileDialog::SetNextFileName(QString::fromStdString(path));
        {
            // The limit holds only within this block, so the later save can succeed. A write past
            // such a limit fails with EFBIG, whose system text the message must carry.
            FileSizeLimit full(1024); // far below any workbook
            Press(1014);
        }
        const QStringList messages = MessageBox::TakeRecorded();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("保存记录失败: "))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromStdString(SystemErrorText(EFBIG)))) << messages[0].toStdString();
        // Compared inside EXPECT_TRUE, so a failure does not print two whole workbooks.
        EXPECT_TRUE(ReadBytes(path) == earlier) << "the earlier record was replaced";
        // The failed save must leave no partial or temporary file beside the record.
        EXPECT_EQ(FolderEntries(records.Path()), std::vector<std::string>{name});

        // The schedule's save takes the same text.
        std::string error;
        ASSERT_TRUE(WriteRecordWorkbook(CurrentSite(), Console.Reading().ShownReading(), path, error)) << error;
        // One row stands above the clocks, so the clock at inventory index 1 is in row 2; column 1
        // holds its number.
        EXPECT_EQ(ReadRecordFile(path)[0].Rows[2][1], XlsCell("A-12"));
    }

    FileDialog::SetNextFileName(QString()); // the operator cancels: nothing is touched
    Press(1014);
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}

TEST_F(RecordSavingTest, TheSaveDialogOpensInTheExportFolderWhenItExists)
{
    const std::string records = folder.File("记录");
    std::filesystem::create_directory(records);
    const std::string missing = folder.File("没有");
    for (const std::string &exportFolder : {records, missing}) {
        EditSite(Console, [&](Site &edited) { edited.ScheduleTable.ExportFolder = exportFolder; });
        QString shown;
        // Armed before the press, because Press does not return while the dialog is open; the
        // timer fires in the dialog's own event loop.
        QTimer::singleShot(0, [&shown] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            // If another kind of modal window came up, the text stays empty and the checks below
            // fail. The window is closed either way, so that Press can return.
            if (auto *dialog = qobject_cast<QFileDialog *>(modal))
                shown = dialog->directory().absolutePath();
            modal->close();
        });
        Press(1014);
        if (exportFolder == records) {
            EXPECT_EQ(shown, QString::fromStdString(records));
        } else { // the dialog's own start
            // A non-empty folder also proves that the file dialog did open.
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_NE(shown, QString::fromStdString(missing));
        }
        EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(records)); // left without a choice: nothing saved
    // Naming a missing export folder must not create it when the dialog merely opens.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(RecordSavingTest, TheSaveDialogOffersTheSettingsFormatAndATypedEndingDecides)
{
    constexpr RecordFileFormat xls = RecordFileFormat::Xls, xlsx = RecordFileFormat::Xlsx;
    // The first two names have no ending and get the setting's. The last two have one that
    // contradicts the setting, and it wins.
    const struct
    {
        RecordFileFormat Setting;
        const char *Typed;
        const char *Saved; // the file, in the format its ending names
    } cases[] = {
        {xls, "记录一", "记录一.xls"},
        {xlsx, "记录二", "记录二.xlsx"},
        {xlsx, "旧的.xls", "旧的.xls"},
        {xls, "新的.xlsx", "新的.xlsx"},
    };
    // The dialog opens in this folder, so the bare names typed below are saved there.
    EditSite(Console, [&](Site &edited) { edited.ScheduleTable.ExportFolder = folder.Path(); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        EditSite(Console, [&](Site &edited) { edited.Settings.RecordFormat = c.Setting; });
        QStringList filters;
        QString suffix;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            // This is the object name that Qt's own file dialog gives its name field; a native
            // dialog would have no such child.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromUtf8(c.Typed));
            // QFileDialog declares accept() protected, while QDialog has it public. The cast gives
            // access, and the virtual call still runs the file dialog's version, which adds the
            // default suffix.
            static_cast<QDialog *>(dialog)->accept(); // as the 保存 button does
        });
        Press(1014);
        EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
        const QString offered = QString::fromLatin1(RecordFileSuffix(c.Setting));
        EXPECT_EQ(filters, QStringList{QString::fromUtf8("查询结果文件(*.%1)").arg(offered)});
        EXPECT_EQ(suffix, offered);
        const std::string saved = folder.File(c.Saved);
        ASSERT_TRUE(std::filesystem::exists(saved)) << testing::PrintToString(FolderEntries(folder.Path()));
        // An .xlsx is a zip package and starts with these four bytes, so the format is judged by
        // the content and not by the file's name.
        const bool zip = ReadBytes(saved).starts_with("PK\x03\x04");
        EXPECT_EQ(zip, std::string(c.Saved).ends_with(".xlsx"));
        EXPECT_EQ(ReadRecordFile(saved)[0].Rows, RecordRows(Console.Reading().ShownReading()));
    }
}

TEST_F(RecordSavingTest, AScheduledSaveSavesTheReadingShownAndTellsTheStatusLineNeverABox)
{
    // With a plain file at this path, the folder "文件/记录" cannot be created under it.
    WriteBytes(site.File("文件"), "x"); // a file where a folder would have to be made
    // The order matters: case i runs at hour 19 + i and needs its entry in TimeText below, so a
    // new case needs a new time as well.
    const struct
    {
        const char *Name;
        std::string ExportFolder;
        bool Saved;
        bool DiskFull;
        RecordFileFormat Format = RecordFileFormat::Xls;
    } cases[] = {
        {"saved at 19:00:00", folder.Path(), true, false},
        {"a folder that cannot be made at 20:00:00", site.File("文件/记录"), false, false},
        {"a record that cannot be written at 21:00:00", folder.Path(), false, true},
        {"saved as .xlsx at 22:00:00", folder.Path(), true, false, RecordFileFormat::Xlsx},
        {"an .xlsx that cannot be written at 23:00:00", folder.Path(), false, true, RecordFileFormat::Xlsx},
    };
    FixedClock clock(LocalTime(2012, 1, 20, 19, 0, 0));
    EditSite(Console, [](Site &edited) {
        edited.ScheduleTable.TimeText = {"190000", "200000", "210000", "220000", "230000"};
    });
    // Turns the scheduled save on.
    Check(1018, true);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const auto &c = cases[i];
        EditSite(Console, [&](Site &edited) {
            edited.ScheduleTable.ExportFolder = c.ExportFolder;
            edited.Settings.RecordFormat = c.Format;
        });
        // Each round shows a different value, "第1次", "第2次" and so on, so a record made from an
        // earlier round's reading would not match.
        const SiteReading shown = ReadingOf({{"第" + std::to_string(i + 1) + "次"}});
        Console.Reading().SetShownReading(shown);
        // The log is compared whole below, so it must hold this round's line alone. Removing a
        // file that is not there, as may be so in the first round, is no error.
        std::filesystem::remove(site.File(SiteLog::FileName));
        clock.Moment = LocalTime(2012, 1, 20, 19 + i, 0, 0);
        {
            // The optional sets the limit only for the disk-full cases and lifts it at the end of
            // the block. The save happens within OnTick, so covering that call is enough.
            std::optional<FileSizeLimit> full;
            if (c.DiskFull)
                full.emplace(1024);
            Console.OnTick();
        }
        // The tick starts a reading too; its first change comes after the save.
        StopReading(Console);
        // The reading must be over before the next round sets its own, or a late result could
        // replace it. The deadline uses the steady clock, which the fixed clock does not hold
        // still.
        ASSERT_TRUE(Console.Reading().WaitForStopped(std::chrono::steady_clock::now() + std::chrono::seconds(30)));

        // For i = 3 this gives 20120120220000.xlsx: the date, the hour 19 + 3, four zeros and the
        // format's ending.
        const std::string record = folder.File("20120120" + std::to_string(19 + i) + "0000."
                                               + RecordFileSuffix(c.Format));
        const std::string text = Console.StatusLine().Text(StatusKind::Saving).toStdString();
        EXPECT_EQ(Console.StatusLine().IsFailure(StatusKind::Saving), !c.Saved) << c.Name << ": " << text;
        // Equality with the whole file shows that exactly one line was logged, with the status
        // line's own text after the time.
        EXPECT_EQ(FileText(site.File(SiteLog::FileName)),
                  "2012-01-20 " + std::to_string(19 + i) + ":00:00 " + text + "\n")
            << c.Name;
        EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty()) << c.Name; // never a box: the schedule runs unattended
        if (c.Saved) {
            EXPECT_EQ(text, "定时保存记录 " + record) << c.Name;
            EXPECT_EQ(ReadRecordFile(record)[0].Rows, RecordRows(shown)) << c.Name;
        } else {
            EXPECT_TRUE(text.starts_with("定时保存记录失败: ")) << c.Name << ": " << text;
            // The message has to name the folder, so that the operator can tell which place
            // failed.
            EXPECT_NE(text.find(c.ExportFolder), std::string::npos) << c.Name << ": " << text;
            EXPECT_FALSE(std::filesystem::exists(record)) << c.Name;
        }
    }
}
