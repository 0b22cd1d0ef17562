/*
 * Lifts the soft descriptor limit to the hard one, and works out how many more descriptors can be
 * opened, answering 0 when the limit or the open descriptors cannot be read.
 */
#include "platform/DescriptorLimit.h"

#include <dirent.h>
#include <sys/resource.h>

namespace DescriptorLimit {

void Raise()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int Spare()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    DIR *folder = opendir("/proc/self/fd");
    if (!folder)
        return 0;
    long open = -1; // the folder's own descriptor is listed too
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++open;
    }
    closedir(folder);
    const rlim_t soft = limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : limit.rlim_cur;
    // A soft limit of 1024 with 10 open leaves 1014; the result is kept between 0 and 1048576.
    const long spare = static_cast<long>(soft) - open;
    return spare < 0 ? 0 : spare > (1 << 20) ? 1 << 20 : static_cast<int>(spare);
}

} // namespace DescriptorLimit
