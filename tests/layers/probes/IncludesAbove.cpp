// A file of a library that links the platform alone includes a header of the site, a layer above: the
// build refuses it.
#include "site/Site.h"

int ProbeAbove()
{
    return static_cast<int>(sizeof(Site));
}
