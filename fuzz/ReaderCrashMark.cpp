// Built into the workbook reader program by the fuzz build only. When CLOCKADMIN_FUZZ_READER_MARKS
// names a folder, a reader that ends by a fault or a sanitizer's finding writes the modules on its
// stack, innermost first, into <folder>/freexl-crashed when FreeXL is among them and into
// <folder>/child-died otherwise; the workbook fuzzer fails an input on the second. Only FreeXL's code
// runs below the reader's calls into it (it calls nothing of ours back), so a fault with FreeXL on the
// stack is FreeXL's.

#include <sanitizer/common_interface_defs.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string ChildDeathMark;
std::string FreeXLFaultMark;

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

void Crashed(int sig)
{
    MarkEndedReader();
    signal(sig, SIG_DFL);
    raise(sig);
}

const bool Watching = [] {
    const char *folder = std::getenv("CLOCKADMIN_FUZZ_READER_MARKS");
    if (!folder || !*folder)
        return false;
    ChildDeathMark = std::string(folder) + "/child-died";
    FreeXLFaultMark = std::string(folder) + "/freexl-crashed";
    void *frame = nullptr;
    backtrace(&frame, 1); // loads the unwinder now, not first inside a crashing reader
    __sanitizer_set_death_callback(MarkEndedReader);
    for (const int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        signal(sig, Crashed);
    return true;
}();

} // namespace
