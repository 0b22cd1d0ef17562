/*
 * Takes the workbook through limit check, stream build and size check in memory before the
 * container writer sees path, so a failure in those steps touches no file.
 */
#include "workbook/driver/biff8/Biff8Writer.h"

#include "workbook/driver/WorksheetLimits.h"
#include "workbook/driver/biff8/CompoundFile.h"
#include "workbook/driver/biff8/WorkbookStream.h"

#include <cstdint>
#include <new>

bool WriteBiff8Workbook(const std::string &path, const std::vector<WorksheetData> &sheets, std::string &error)
{
    if (!CheckWorksheets(sheets, Biff8SheetLimits, error))
        return false;
    std::vector<uint8_t> stream;
    // Only running out of memory becomes an error text; other exceptions reach the caller.
    try {
        stream = BuildWorkbookStream(sheets);
    } catch (const std::bad_alloc &) {
        error = "内存不足，无法生成工作簿";
        return false;
    }
    // Offsets inside the stream and the container's stream size are 32-bit.
    if (stream.size() > UINT32_MAX) {
        error = "工作簿将超过 .xls 文件所能容纳的 4 GB";
        return false;
    }
    return WriteCompoundFile(path, "Workbook", stream, error);
}
