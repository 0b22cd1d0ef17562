#include "workbook/driver/FindExcelDriver.h"

#include "workbook/driver/InstalledDrivers.h"

#include <cstring>

std::string FindExcelDriver()
{
    char buffer[2000];
    uint16_t used = 0;
    if (!SQLGetInstalledDrivers(buffer, sizeof buffer, &used))
        return {};
    // Bounded by the buffer as well as by the empty description, in case a list comes back unended.
    size_t pos = 0;
    while (pos < sizeof buffer && buffer[pos] != '\0') {
        const size_t length = strnlen(buffer + pos, sizeof buffer - pos);
        const std::string description(buffer + pos, length);
        if (description.find("Excel") != std::string::npos)
            return description;
        pos += length + 1;
    }
    return {};
}
