#pragma once

#include <cstddef>
#include <string>

// Whether an .xlsx package (a zip archive, in memory) holds every part whole: each member inflates to
// the size and checksum that the archive's directory gives, and each XML member ends with the end tag of
// its root element. libxlsxwriter does not look at the outcome of its writes into its scratch files, so a
// part cut short there (a full disk) would go into the package unnoticed. False with what is wrong, for
// the operator, in problem.
bool IsCompleteXlsxPackage(const unsigned char *data, size_t size, std::string &problem);
