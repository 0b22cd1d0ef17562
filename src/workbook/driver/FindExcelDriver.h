#pragma once

#include <string>

// The first installed driver description that contains "Excel" (byte-wise, case-sensitive), in full;
// empty when there is none or the installer cannot list the drivers.
std::string FindExcelDriver();
