/*
 * Serves the installed-driver list from the one built-in description, or from a process-wide
 * override that stays in force until Restore clears it.
 */
#include "workbook/driver/InstalledDrivers.h"

#include <cstring>

namespace {

bool Overridden = false;
std::optional<std::string> OverrideList;

std::string RealList()
{
    std::string list = WorkbookDriverDescription;
    list += '\0';
    list += '\0';
    return list;
}

} // namespace

bool SQLGetInstalledDrivers(char *buffer, uint16_t size, uint16_t *used)
{
    if (used)
        *used = 0;
    if (!buffer || size < 2)
        return false;
    const std::optional<std::string> list = Overridden ? OverrideList : RealList();
    if (!list)
        return false;
    std::memset(buffer, 0, size);
    size_t length = list->size();
    // The search starts at size - 2 so that at least one zero byte stays behind the copy: for
    // "A\0B\0\0" and size 4 it finds index 1, and two bytes are copied.
    if (length > size) {
        // Keep whole descriptions only, and room for the closing empty one.
        length = list->rfind('\0', size - 2);
        length = length == std::string::npos ? 0 : length + 1;
    }
    std::memcpy(buffer, list->data(), length);
    if (used)
        *used = static_cast<uint16_t>(length);
    return true;
}

void InstalledDrivers::SetListForTesting(std::optional<std::string> list)
{
    Overridden = true;
    OverrideList = std::move(list);
}

void InstalledDrivers::Restore()
{
    Overridden = false;
    OverrideList.reset();
}
