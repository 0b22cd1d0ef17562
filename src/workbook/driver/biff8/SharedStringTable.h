#pragma once

#include "workbook/driver/biff8/RecordWriter.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The workbook's shared strings: every text cell refers to its text by index in this table.
class CSharedStringTable
{
public:
    // Index of the text, adding it at the end on its first use.
    uint32_t Add(const std::u16string &text);

    // Writes SST with its CONTINUE records, then EXTSST.
    void Write(CRecordWriter &out) const;

private:
    std::vector<std::u16string> m_strings;
    std::unordered_map<std::u16string, uint32_t> m_indices;
    uint32_t m_references = 0;
};
