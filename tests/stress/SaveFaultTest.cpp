#include "ConsoleFixture.h"
#include "ReadingValues.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "site/RecordExport.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A full fleet of the console as it was first built.
constexpr int FleetSize = 500;

// How the child says what the save did.
enum ChildExit {
    MessageShown = 20,
    NoMessage = 21,
    OtherMessages = 22,
    FaultNotSetUp = 23,
};

constexpr rlim_t FullDiskSize = 16 * 1024;
constexpr uid_t Nobody = 65534;
const char *const RecordName = "记录.xls";

// A reading of 500 clocks with eight values each, much larger as a workbook than the file size limit.
void FillReading(ConsoleFixture &fixture, const char *valuePrefix)
{
    std::vector<std::string> clocks;
    for (int i = 0; i < FleetSize; ++i)
        clocks.push_back("127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    fixture.SetClocks(clocks);
    EditSite(fixture.Console, [](Site &site) {
        site.ColumnCatalogue.clear();
        for (int item = 0; item < 8; ++item)
            site.ColumnCatalogue.push_back({"项目" + std::to_string(item), ".1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0",
                                            6});
    });
    // A 编号 that is no number does not stop a save.
    EditSite(fixture.Console, [](Site &site) { site.DeviceInventory[0].Number = "A-01"; });
    std::vector<std::vector<std::string>> values(FleetSize);
    for (int clock = 0; clock < FleetSize; ++clock)
        for (int item = 0; item < 8; ++item)
            values[clock].push_back(valuePrefix + std::to_string(clock) + "-" + std::to_string(item));
    fixture.Console.Reading().SetShownReading(ReadingOf(values));
}

bool SetUpFault(const std::string &fault)
{
    if (fault == "full-disk") {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = FullDiskSize;
        // Ignored, the signal gives way to a write that fails with EFBIG, as on a full disk.
        return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    if (fault == "no-permission") {
        if (geteuid() != 0)
            return true; // the folder's mode alone keeps an unprivileged user out
        return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0;
    }
    return false;
}

// What the system says about the fault.
int FaultError(const std::string &fault)
{
    return fault == "full-disk" ? EFBIG : EACCES;
}

void LiftFileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct SaveFault
{
    const char *Name;
    const char *Kind;
};

const SaveFault SaveFaults[] = {
    {"a full disk (file size limit 16 KiB)", "full-disk"},
    {"a folder without write permission", "no-permission"},
};

} // namespace

// Run in a child process by the test below: saves with button 1014, and as the schedule would, into
// the fault, then exits with a code that says what the operator was shown and the site log was told.
TEST(SaveFaultChild, DISABLED_SavesIntoTheFault)
{
    const char *fault = std::getenv("STRESS_SAVE_FAULT");
    const char *target = std::getenv("STRESS_SAVE_TARGET");
    const char *reportPath = std::getenv("STRESS_SAVE_REPORT");
    const char *site = std::getenv("STRESS_SAVE_SITE");
    if (!fault || !target || !reportPath || !site)
        GTEST_SKIP() << "runs only as the child of ASaveIntoAFaultKeepsTheEarlierRecordAndSaysSo";
    CurrentDirectory here(site);
    ConsoleFixture fixture;
    FillReading(fixture, "新值");
    EditSite(fixture.Console,
             [&](Site &edited) { edited.ScheduleTable.ExportFolder = std::filesystem::path(target).parent_path(); });
    // Opened before the fault, so that the report can be written whatever the fault forbids.
    const int report = open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (report < 0 || !SetUpFault(fault))
        _exit(FaultNotSetUp);

    FileDialog::SetNextFileName(QString::fromUtf8(target));
    fixture.Press(1014); // "保存记录"
    const AutoSaveOutcome scheduled = AutoSaveRecords(fixture.CurrentSite(), fixture.Console.Reading().ShownReading());
    const QStringList messages = MessageBox::TakeRecorded();

    LiftFileSizeLimit();
    const std::string text = messages.join('\n').toStdString() + "\n" + scheduled.Message;
    const bool written = write(report, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(report);
    if (!written)
        _exit(FaultNotSetUp);
    // _exit: the leak check at a normal exit cannot trace a process that has given up its user.
    const QString reason = QString::fromStdString(SystemErrorText(FaultError(fault)));
    if (messages.size() == 1 && messages[0].startsWith(QString::fromUtf8("保存记录失败: ")) && messages[0].contains(reason)
        && !scheduled.Saved && QString::fromStdString(scheduled.Message).contains(reason))
        _exit(MessageShown);
    _exit(messages.isEmpty() ? NoMessage : OtherMessages);
}

TEST(SaveFaultTest, ASaveIntoAFaultKeepsTheEarlierRecordAndSaysSo)
{
    ConsoleFixture fixture;
    FillReading(fixture, "值");
    for (const SaveFault &fault : SaveFaults) {
        TemporaryFolder folder;
        // Open to everyone on the way down, so that only the records folder itself keeps a user out.
        chmod(folder.Path().c_str(), 0755);
        const std::string records = folder.File("records");
        ASSERT_EQ(mkdir(records.c_str(), 0755), 0);
        const std::string target = records + "/" + RecordName;
        std::string error;
        ASSERT_TRUE(WriteRecordWorkbook(fixture.CurrentSite(), fixture.Console.Reading().ShownReading(), target, error))
            << error;
        const std::string earlier = ReadBytes(target);
        ASSERT_GT(earlier.size(), FullDiskSize);
        if (std::string(fault.Kind) == "no-permission" && geteuid() != 0)
            chmod(records.c_str(), 0555);

        std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=SaveFaultChild.DISABLED_SavesIntoTheFault";
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::vector<std::string> variables = {std::string("STRESS_SAVE_FAULT=") + fault.Kind,
                                              "STRESS_SAVE_TARGET=" + target,
                                              "STRESS_SAVE_REPORT=" + folder.File("report"),
                                              "STRESS_SAVE_SITE=" + folder.Path()};
        std::vector<char *> environment;
        for (char **entry = environ; *entry; ++entry)
            environment.push_back(*entry);
        for (std::string &variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        char *argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environment.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        chmod(records.c_str(), 0755);

        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::string shown = ReadBytes(folder.File("report"));
        EXPECT_EQ(code, MessageShown) << fault.Name << ": " << shown;
        const bool whole = ReadBytes(target) == earlier;
        EXPECT_TRUE(whole) << fault.Name;
        std::vector<std::string> left;
        for (const auto &entry : std::filesystem::directory_iterator(records))
            left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{RecordName}) << fault.Name; // no half-written file stays

        std::printf("save into %s: child exit %d (%s), message: \"%s\", earlier record of %zu bytes %s, files in "
                    "the folder afterwards: %zu\n",
                    fault.Name, code, code == MessageShown ? "message shown" : "NOT as expected", shown.c_str(),
                    earlier.size(), whole ? "byte-identical" : "CHANGED", left.size());
    }
}
