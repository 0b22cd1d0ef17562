#pragma once

#include <cstdio>
#include <string>

// A file that is written under a temporary name in its target's folder (so the rename stays on one
// file system) and renamed over the target only when complete: the target is either replaced whole
// or left as it was, and no temporary outlives the object.
class CAtomicFile
{
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile &) = delete;
    CAtomicFile &operator=(const CAtomicFile &) = delete;

    bool Open(const std::string &path, std::string &error);
    // The open temporary; it stays owned by this object.
    FILE *Stream() const { return m_file; }
    const std::string &TemporaryPath() const { return m_temporaryPath; }
    // Flushes the data to the disk and renames the temporary over the target.
    bool Commit(std::string &error);

private:
    void Discard();

    std::string m_path;
    std::string m_temporaryPath;
    FILE *m_file = nullptr;
};
