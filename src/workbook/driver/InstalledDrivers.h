#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The description under which this program's workbook driver is installed. Connection strings name
// it after DRIVER=, in any letter case.
inline constexpr const char *WorkbookDriverDescription = "Microsoft Excel Driver (*.xls)";

// The installer's list of driver descriptions: each ended by a NUL byte, the list ended by an empty
// description. A list longer than the buffer is cut at a description's end. Returns false when the
// list cannot be given; *used then stays 0.
bool SQLGetInstalledDrivers(char *buffer, uint16_t size, uint16_t *used);

namespace InstalledDrivers {

// Tests hand in the raw bytes of another list (double NUL included, or not, as the test wants), or
// std::nullopt to make the request fail. Restore goes back to the real list.
void SetListForTesting(std::optional<std::string> list);
void Restore();

} // namespace InstalledDrivers
