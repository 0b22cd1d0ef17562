#include "workbook/driver/biff8/AtomicFile.h"

#include "platform/SystemError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest file name part kept for the temporary, so that it stays within NAME_MAX with its affixes.
constexpr size_t MaxTemporaryStem = 200;

std::string SystemReason(int error)
{
    return SystemErrorText(error);
}

// Reading the mask without changing it, so that no other thread can create a file with a wrong mask.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

void SyncFolder(const std::string &folder)
{
    // Makes the rename itself durable; a file system that cannot sync a folder loses nothing by it.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

CAtomicFile::~CAtomicFile()
{
    Discard();
}

bool CAtomicFile::Open(const std::string &path, std::string &error)
{
    Discard();
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        error = "“" + path + "”不是文件名";
        return false;
    }
    const std::string folder = FolderOf(path);
    std::string pattern = (folder == "/" ? "" : folder) + "/." + name.substr(0, MaxTemporaryStem) + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // A missing folder is what ENOENT means here.
        const int failure = errno;
        error = "无法在文件夹“" + folder + "”中建立文件：" + (failure == ENOENT ? "文件夹不存在" : SystemReason(failure));
        return false;
    }
    m_temporaryPath = pattern;
    m_path = path;
    // mkstemp makes the file private; the workbook gets the permissions of any new file.
    fchmod(fd, 0666 & ~CurrentUmask());
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        error = "无法写入“" + path + "”：" + SystemReason(errno);
        close(fd);
        Discard();
        return false;
    }
    return true;
}

bool CAtomicFile::Commit(std::string &error)
{
    if (!m_file) {
        error = "无法写入“" + m_path + "”：文件没有打开";
        return false;
    }
    int failure = 0;
    if (fflush(m_file) != 0 || fsync(fileno(m_file)) != 0)
        failure = errno;
    // fclose can be the first to report a full disk on some file systems.
    if (fclose(m_file) != 0 && failure == 0)
        failure = errno;
    m_file = nullptr;
    if (failure != 0) {
        error = "无法写入“" + m_path + "”：" + SystemReason(failure);
        Discard();
        return false;
    }
    if (rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        error = "无法替换“" + m_path + "”：" + SystemReason(errno);
        Discard();
        return false;
    }
    m_temporaryPath.clear();
    SyncFolder(FolderOf(m_path));
    return true;
}

void CAtomicFile::Discard()
{
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporaryPath.empty()) {
        unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}
