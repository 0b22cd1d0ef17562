#pragma once

#include <cstdio>
#include <string>

// A file that is written under a temporary name in its target's folder (so the rename stays on one
// file system) and renamed over the target only when complete: the target is either replaced whole
// or left as it was, and no temporary outlives the object.
// A target that is a symlink stays one: the file it points at is replaced in its own folder. A target
// that exists and is not a regular file (a device, a FIFO, a socket) is written in place, as a shell's
// redirection writes it. Temporaries have unique names that carry the writer's host and process id;
// those whose writer is gone (a killed run) are removed when the next file is opened in their folder.
class CAtomicFile
{
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile &) = delete;
    CAtomicFile &operator=(const CAtomicFile &) = delete;

    bool Open(const std::string &path, std::string &error);
    // The open temporary, or the target itself when it is written in place; owned by this object.
    FILE *Stream() const { return m_file; }
    // The name of what Stream() writes.
    const std::string &TemporaryPath() const { return m_inPlace ? m_path : m_temporaryPath; }
    // True when the target is no regular file and Stream() writes it directly.
    bool WritesInPlace() const { return m_inPlace; }
    // Flushes the data to the disk and renames the temporary over the target.
    bool Commit(std::string &error);

private:
    bool OpenInPlace(const std::string &path, std::string &error);
    void Discard();

    std::string m_path;
    std::string m_temporaryPath;
    FILE *m_file = nullptr;
    bool m_inPlace = false;
};

// The name part that marks this program's temporaries: ".NAME" + TemporaryMark + "HOST-PID-XXXXXX".
inline constexpr const char *TemporaryMark = ".clockadmin-";

// The mkstemp (or mkdtemp) pattern of a temporary for name in folder: folder/.NAME.clockadmin-HOST-PID-XXXXXX.
std::string TemporaryPattern(const std::string &folder, const std::string &name);

// Removes from folder the temporaries of this host whose process has ended: files, and scratch folders of
// this user with the files in them. Never touches anything else: another program's file, a symlink,
// another user's folder, a folder that holds a folder, or a temporary whose writer still runs.
void SweepLeftTemporaries(const std::string &folder);
