#include "platform/LoginName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string LoginName()
{
    // Not $USER or getlogin(): both say who started the session, which su and sudo leave as it was.
    const uid_t user = geteuid();
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry = {};
    passwd *found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name
        && found->pw_name[0] != '\0')
        return found->pw_name;
    return "uid " + std::to_string(user);
}
