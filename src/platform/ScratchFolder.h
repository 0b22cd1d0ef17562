#pragma once

#include <string>

// A private folder (mode 0700) for the scratch files of one piece of work, in the temp folder ($TMPDIR,
// or /tmp when that is unset), named as this program's temporaries are (.NAME.clockadmin-HOST-PID-XXXXXX).
// It goes, with whatever is left in it, when the object goes; one left by a process that has ended (a
// killed run) is removed, with its files, by the next one made in that temp folder.
class CScratchFolder
{
public:
    CScratchFolder() = default;
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder &) = delete;
    CScratchFolder &operator=(const CScratchFolder &) = delete;

    // Makes the folder; false with the reason, in the operator's words, in error.
    bool Make(const std::string &name, std::string &error);
    const std::string &Path() const { return m_path; }
    // The temp folder it was made in.
    static std::string TempFolder();

private:
    std::string m_path;
};
