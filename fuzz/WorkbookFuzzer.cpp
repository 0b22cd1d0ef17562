// The workbook driver and the four loaders on any file. Input: the bytes of a workbook, written as
// both "ZZ.dat" and "基表.xls" in a private folder that is the current directory for the whole run.

#include "site/Site.h"
#include "site/LoaderMessages.h"
#include "site/WorkbookLoaders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Folder;
// FreeXL 1.0.6 still crashes on some damaged workbooks (it reads past a sheet's cell table while it
// frees the sheet, and frees what it finds there). The reader program exists to contain exactly that:
// the console reports the workbook as damaged. Such a crash is counted; any other fails the input.
// The reader, as the fuzz build makes it (ReaderCrashMark.cpp), leaves one of these marks when it ends
// by a fault or a sanitizer's finding: the FreeXL one when FreeXL was on its stack.
std::string ChildDeathMark;
std::string FreeXLFaultMark;
long FreeXLFaults = 0;

void ReportFreeXLFaults()
{
    std::fprintf(stderr, "inputs on which FreeXL crashed inside the reader process: %ld\n", FreeXLFaults);
}

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

class MessageLog : public LoaderMessages
{
public:
    void Show(const std::string &text) override { Texts.push_back(text); }
    std::vector<std::string> Texts;
};

int OpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

void Write(const char *name, const uint8_t *data, size_t size)
{
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    Check(static_cast<bool>(file), "the input is written");
}

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(Folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char folder[] = "/tmp/clockadmin-fuzz-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        std::perror("cannot make the fuzzing folder");
        std::exit(1);
    }
    Folder = folder;
    ChildDeathMark = Folder + "/child-died";
    FreeXLFaultMark = Folder + "/freexl-crashed";
    std::atexit(RemoveFolder);
    std::atexit(ReportFreeXLFaults);
    setenv("CLOCKADMIN_FUZZ_READER_MARKS", Folder.c_str(), 1); // the reader programs leave their marks here
    // FreeXL may keep memory it allocated for a damaged file when it gives up on it; in the reader, which
    // ends right after, that is no fault of ours. The options reach only the programs started from now on.
    const char *options = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Write(ConfigurationWorkbookName, data, size);
    Write(InventoryWorkbookName, data, size);
    const int descriptors = OpenDescriptors();

    Site site;
    MessageLog log;
    const int results[] = {LoadSchedule(site.ScheduleTable, log), LoadDeviceInventory(site.DeviceInventory, log),
                           LoadColumnCatalogue(site.ColumnCatalogue, site.Settings.ConfigWorkbookPassword, log),
                           LoadCommandButtons(site.CommandButtonTable, log)};
    const std::vector<std::string> &messages = log.Texts;

    int failures = 0;
    for (const int result : results) {
        Check(result == 0 || result == 1, "a loader returns 1 or 0");
        failures += result == 0;
    }
    Check(static_cast<int>(messages.size()) == failures, "each failure shows one message, and only a failure shows one");
    const std::string prefix = "数据库错误: ";
    for (const std::string &message : messages)
        Check((message.starts_with(prefix) && message.size() > prefix.size())
                  || message == InventoryBoundMessage(RecordSheetClockCapacity),
              "a failure says what the driver said");

    Check(site.ScheduleTable.TimeText.size() <= ScheduleCapacity, "schedule within the loader's limit");
    Check(site.DeviceInventory.size() <= RecordSheetClockCapacity, "inventory within a record sheet's clocks");
    Check(site.ColumnCatalogue.size() <= ColumnCatalogueCapacity, "catalogue within the loader's limit");
    Check(site.CommandButtonTable.size() <= CommandButtonCapacity, "at most ten buttons");
    for (const CatalogueItem &item : site.ColumnCatalogue)
        Check(!item.ObjectId.empty() && item.ObjectId[0] == '.', "identifiers get their leading dot");

    if (std::filesystem::exists(ChildDeathMark)) {
        std::ifstream stack(ChildDeathMark);
        std::fprintf(stderr, "modules on the reader's stack when it ended:\n%s", std::string(std::istreambuf_iterator<char>(stack), {}).c_str());
    }
    Check(!std::filesystem::exists(ChildDeathMark), "no reader program crashed in our code or was ended by a sanitizer");
    if (std::filesystem::remove(FreeXLFaultMark))
        ++FreeXLFaults;
    Check(OpenDescriptors() == descriptors, "no descriptor is left open");
    // A reader program that ended and was not waited for stays a zombie; peek without reaping, since
    // the sanitizer's symbolizer may be a child of this process too.
    siginfo_t ended{};
    Check(waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == 0, "every reader program is waited for");
    return 0;
}
