#include "ParentWatch.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

bool EndWithParent()
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that ended before the call leaves the process to init, which sends nothing.
    return getppid() != 1;
}
