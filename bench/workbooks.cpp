// Times the workbook loaders on full-size workbooks: an inventory of 500 clocks and a catalogue of
// 3000 items, written once by python3-xlwt into a temporary folder.
//
//   workbooks [K]        K loads of each, default 20

#include "platform/Settings.h"
#include "site/LoaderMessages.h"
#include "site/Site.h"
#include "site/WorkbookLoaders.h"
#include "workbook/driver/WorkbookReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Builds two full-size workbooks in a temporary folder, then times repeated loads of them and
// prints the mean, shortest and longest load. The working directory carries the file names: it
// moves into the folder before the Python script runs, so that the script's relative saves and the
// later reads meet there. Each timed load also checks its own result, and one failure anywhere
// turns the shared success flag false, which decides the last line printed and the exit status.
extern char **environ;

namespace {

// The counts written here (500 clocks, 12 times, 3000 items, two sheets a workbook) are checked
// again in main, so both places must change together. Every third item has the text "0" in 显示
// where the others have the number 1.
const char *FixtureScript = R"(
import xlwt
book = xlwt.Workbook(encoding="utf-8")
clocks = book.add_sheet("Sheet1")
for c, name in enumerate(["序号", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"]):
    clocks.write(0, c, name)
for i in range(1, 501):
    for c, value in enumerate([i, "10.1.%d.%d" % (i // 250, i % 250), i, "A座大厅%d" % i, "%d楼" % (i % 30),
                               "走廊数字时钟", "NTP-9", "SW%d" % (i % 16)]):
        clocks.write(i, c, value)
schedule = book.add_sheet("Sheet2")
for c, name in enumerate(["序号", "时间", "路径"]):
    schedule.write(0, c, name)
for i in range(1, 13):
    schedule.write(i, 0, i)
    schedule.write(i, 1, "%02d0000" % (i * 2 - 1))
    schedule.write(i, 2, "/srv/记录/%d" % i)
book.save("基表.xls")

book = xlwt.Workbook(encoding="utf-8")
items = book.add_sheet("Sheet1")
for c, name in enumerate(["序号", "项目", "oid全", "显示", "显示宽度"]):
    items.write(0, c, name)
for i in range(1, 3001):
    for c, value in enumerate([i, "项目%d" % i, "1.3.6.1.4.1.12.807.3.1.1.2.%d.0" % i, 1 if i % 3 else "0", 8]):
        items.write(i, c, value)
buttons = book.add_sheet("Sheet2")
for c, name in enumerate(["序号", "项目", "OID", "显示"]):
    buttons.write(0, c, name)
for i in range(1, 11):
    for c, value in enumerate([i, "按钮%d" % i, "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i %d" % i, 1]):
        buttons.write(i, c, value)
book.save("ZZ.dat")
)";

// A failing load's message goes to standard error.
class StandardErrorMessages : public LoaderMessages
{
public:
    void Show(const std::string &text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

struct Figures
{
    double Mean = 0, Min = 0, Max = 0;
};

// Runs load k times and reduces the durations to milliseconds. k must be at least 1, since the
// minimum and maximum are taken from a list that would otherwise be empty.
Figures Time(int k, const std::function<bool()> &load, bool &ok)
{
    std::vector<double> ms;
    for (int i = 0; i < k; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // load() stands first so that it still runs after an earlier failure; the other way round,
        // the remaining rounds would time nothing.
        ok = load() && ok;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Figures f;
    for (double m : ms)
        f.Mean += m / k;
    f.Min = *std::min_element(ms.begin(), ms.end());
    f.Max = *std::max_element(ms.begin(), ms.end());
    return f;
}

void Print(const char *what, const Figures &f)
{
    std::printf("%-42s %8.1f ms mean  %8.1f min  %8.1f max\n", what, f.Mean, f.Min, f.Max);
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is no number, 0 and negative values all end up as one load.
    const int k = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char folder[] = "/tmp/clockadmin-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::current_path(folder);

    const char *args[] = {"/usr/bin/python3", "-c", FixtureScript, nullptr};
    pid_t writer = 0;
    int status = 0;
    // The child inherits the working directory set above. The exit code is looked at only once
    // waitpid has filled status and the child is known to have exited normally.
    if (posix_spawn(&writer, args[0], nullptr, nullptr, const_cast<char **>(args), environ) != 0
        || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "python3-xlwt could not write the workbooks\n");
        std::filesystem::remove_all(folder);
        return 1;
    }

    Site site;
    StandardErrorMessages messages;
    bool ok = true;
    std::printf("loads of each:                             %d\n", k);
    std::printf("inventory workbook: %ju bytes, ZZ.dat: %ju bytes\n", static_cast<uintmax_t>(std::filesystem::file_size("基表.xls")),
                static_cast<uintmax_t>(std::filesystem::file_size("ZZ.dat")));
    // Every round loads into the same table, so a loader that appended instead of replacing would
    // reach 1000 clocks in the second round and fail.
    const auto inventory = [&] { return LoadDeviceInventory(site.DeviceInventory, messages) == 1 && site.DeviceInventory.size() == 500; };
    const auto catalogue = [&] {
        return LoadColumnCatalogue(site.ColumnCatalogue, ClockAdminSettings{}.ConfigWorkbookPassword, messages) == 1
            && site.ColumnCatalogue.size() == 3000;
    };
    const auto schedule = [&] { return LoadSchedule(site.ScheduleTable, messages) == 1 && site.ScheduleTable.TimeText.size() == 12; };
    const auto buttons = [&] { return LoadCommandButtons(site.CommandButtonTable, messages) == 1; };
    Print("LoadDeviceInventory (500 clocks)", Time(k, inventory, ok));
    Print("LoadColumnCatalogue (3000 items)", Time(k, catalogue, ok));
    Print("LoadSchedule (12 times)", Time(k, schedule, ok));
    Print("LoadCommandButtons (10 buttons)", Time(k, buttons, ok));
    Print("  of which the reader program on ZZ.dat", Time(k, [] { return ReadWorkbookContents("ZZ.dat", "ZZ.dat").size() == 2; }, ok));
    Print("  of which the reader program on the inventory", Time(k, [] { return ReadWorkbookContents("基表.xls", "基表.xls").size() == 2; }, ok));

    // The folder's path is absolute, so it can still be removed after leaving it.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
    std::printf("all loads succeeded:                       %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
