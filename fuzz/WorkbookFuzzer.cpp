// The workbook driver and the four loaders on any file. Input: the bytes of a workbook, written as
// both "ZZ.dat" and "基表.xls" in a private folder that is the current directory for the whole run.

#include "console/MonitoringTables.h"
#include "platform/MessageBox.h"
#include "workbook/CommandButtonHost.h"
#include "workbook/WorkbookLoaders.h"

#include <QString>
#include <QStringList>

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Folder;
// FreeXL 1.0.6 still crashes on some damaged workbooks (it reads past a sheet's cell table while it
// frees the sheet, and frees what it finds there). The reader process exists to contain exactly that:
// the console reports the workbook as damaged. Such a crash is counted; any other fails the input.
std::string ChildDeathMark;  // made by a reader process that crashed in our code or that a sanitizer ended
std::string FreeXLFaultMark; // made by a reader process that crashed inside FreeXL
long FreeXLFaults = 0;

// Writes the modules on the ending reader's stack, innermost first, into one of the two marks: the
// FreeXL one when FreeXL is among them. Only FreeXL's code runs below the reader's calls into it (it
// calls nothing of ours back), so a fault or a sanitizer's finding with FreeXL on the stack is FreeXL's.
void MarkEndedReader()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    std::string modules;
    bool inFreeXL = false;
    for (int i = 0; i < count; ++i) {
        Dl_info where{};
        const char *name = dladdr(frames[i], &where) != 0 && where.dli_fname ? where.dli_fname : "?";
        inFreeXL = inFreeXL || std::strstr(name, "libfreexl.so") != nullptr;
        modules += name;
        modules += '\n';
    }
    const std::string &path = inFreeXL ? FreeXLFaultMark : ChildDeathMark;
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, modules.data(), modules.size());
        close(fd);
    }
}

void ChildCrashed(int sig)
{
    MarkEndedReader();
    signal(sig, SIG_DFL);
    raise(sig);
}

// The reader runs in a child process, which the parent outlives whatever the file does to it. The
// fuzzer still wants to hear of it: a crash or a sanitizer's finding there leaves a mark that fails
// the input here, where libFuzzer watches (its own handlers would write a crash file from the child).
void PrepareChild()
{
    __sanitizer_set_death_callback(MarkEndedReader);
    for (const int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        signal(sig, ChildCrashed);
}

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

class ButtonLog : public CommandButtonHost
{
public:
    void SetButtonCaption(int id, const std::string &) override
    {
        Check(id == FirstCommandButtonId + m_captions, "captions go to buttons 1001, 1002, ... in order");
        Check(m_captions < CommandButtonCapacity, "at most ten buttons");
        ++m_captions;
    }
    void DisableButton(int id) override
    {
        Check(id == FirstCommandButtonId + m_captions - 1, "a button is disabled right after its caption");
    }

private:
    int m_captions = 0;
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
    pthread_atfork(nullptr, nullptr, PrepareChild);
    void *frame = nullptr;
    backtrace(&frame, 1); // loads the unwinder now, not first inside a crashing child
    MessageBox::SetRecording(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Write(ConfigurationWorkbookName, data, size);
    Write(InventoryWorkbookName, data, size);
    const int descriptors = OpenDescriptors();

    ResetMonitoringTables();
    ButtonLog buttons;
    const int results[] = {LoadSchedule(), LoadDeviceInventory(), LoadColumnCatalogue(), LoadCommandButtons(buttons)};
    const QStringList messages = MessageBox::TakeRecorded();

    int failures = 0;
    for (const int result : results) {
        Check(result == 0 || result == 1, "a loader returns 1 or 0");
        failures += result == 0;
    }
    Check(messages.size() == failures, "each failure shows one message, and only a failure shows one");
    for (const QString &message : messages)
        Check(message.startsWith(QString::fromUtf8("数据库错误: ")) && message.size() > 7, "a failure says what the driver said");

    Check(ScheduleTable.Count >= 0 && ScheduleTable.Count <= ScheduleCapacity, "schedule count within the table");
    Check(DeviceInventory.Count >= 0 && DeviceInventory.Count <= DeviceInventoryCapacity, "inventory count within the table");
    Check(ColumnCatalogue.Count >= 0 && ColumnCatalogue.Count <= ColumnCatalogueCapacity, "catalogue count within the table");
    for (int i = 0; i < ColumnCatalogue.Count; ++i)
        Check(!ColumnCatalogue.ObjectId[i].empty() && ColumnCatalogue.ObjectId[i][0] == '.', "identifiers get their leading dot");

    if (std::filesystem::exists(ChildDeathMark)) {
        std::ifstream stack(ChildDeathMark);
        std::fprintf(stderr, "modules on the reader's stack when it ended:\n%s", std::string(std::istreambuf_iterator<char>(stack), {}).c_str());
    }
    Check(!std::filesystem::exists(ChildDeathMark), "no reader process crashed in our code or was ended by a sanitizer");
    if (std::filesystem::remove(FreeXLFaultMark))
        ++FreeXLFaults;
    Check(OpenDescriptors() == descriptors, "no descriptor is left open");
    // A reader process that ended and was not waited for stays a zombie; peek without reaping, since
    // the sanitizer's symbolizer may be a child of this process too.
    siginfo_t ended{};
    Check(waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == 0, "every reader process is waited for");
    return 0;
}
