#include "platform/ScratchFolder.h"

#include "platform/AtomicFile.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

CScratchFolder::~CScratchFolder()
{
    if (m_path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string CScratchFolder::TempFolder()
{
    const char *temp = std::getenv("TMPDIR");
    return temp && *temp ? temp : "/tmp";
}

bool CScratchFolder::Make(const std::string &name, std::string &error)
{
    const std::string folder = TempFolder();
    SweepLeftTemporaries(folder);
    std::string pattern = TemporaryPattern(folder, name);
    if (!mkdtemp(pattern.data())) {
        const int failure = errno;
        error = "无法在临时文件夹“" + folder + "”中建立文件夹："
            + (failure == ENOENT ? "文件夹不存在" : SystemErrorText(failure));
        return false;
    }
    // mkdtemp gives 0700 less the umask; the owner needs all three.
    chmod(pattern.c_str(), 0700);
    m_path = pattern;
    return true;
}
