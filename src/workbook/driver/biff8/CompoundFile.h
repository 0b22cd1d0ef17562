#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a Compound File (OLE2, version 3) at path holding one stream, atomically (see CAtomicFile).
// Returns false with the reason in error; an existing file at path is then left as it was.
bool WriteCompoundFile(const std::string &path, const std::string &streamName, const std::vector<uint8_t> &data,
                       std::string &error);
