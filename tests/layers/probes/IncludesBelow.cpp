// A file of a library that links the platform includes a platform header: this compiles.
#include "platform/Settings.h"

int ProbeBelow()
{
    return static_cast<int>(sizeof(ClockAdminSettings));
}
