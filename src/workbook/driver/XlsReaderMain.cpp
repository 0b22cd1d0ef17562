// clockadmin-xls-reader PATH [SHEET...]: reads the worksheets named SHEET (ASCII letters without case),
// or every worksheet without them, of the .xls workbook at PATH with FreeXL and writes what it found to
// standard output as a workbook report. A worksheet not asked for is skipped before anything of it
// counts against the limits. It runs as a process of its own so that a
// damaged workbook, which can make FreeXL crash, never takes the program that asked down with it.

#include "workbook/driver/ReaderLimits.h"
#include "workbook/driver/WorkbookReport.h"

#include <freexl.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>
#include <unistd.h>

using namespace WorkbookReport;

namespace {

bool IsText(unsigned char type)
{
    return type == FREEXL_CELL_TEXT || type == FREEXL_CELL_SST_TEXT || type == FREEXL_CELL_DATE
        || type == FREEXL_CELL_DATETIME || type == FREEXL_CELL_TIME;
}

// Counts a cell that will be reported; false when it passes a limit.
bool TakeCell(WorkbookBudget &budget, const FreeXL_CellValue &value)
{
    if (IsText(value.type))
        return budget.TakeCell() && budget.TakeText(value.value.text_value ? std::strlen(value.value.text_value) : 0);
    if (value.type == FREEXL_CELL_INT || value.type == FREEXL_CELL_DOUBLE)
        return budget.TakeCell();
    return true;
}

Failure FailureOf(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return Failure::NotFound;
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return Failure::NotAWorkbook;
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return Failure::NoWorkbookData;
    case FREEXL_INSUFFICIENT_MEMORY:
        return Failure::OutOfMemory;
    default:
        return Failure::Damaged;
    }
}

void ReportCell(Writer &out, unsigned row, unsigned short column, const FreeXL_CellValue &value)
{
    const auto cell = [&](char valueTag) {
        out.Tag(TagCell);
        out.U32(row);
        out.U32(column);
        out.Tag(valueTag);
    };
    if (value.type == FREEXL_CELL_INT) {
        cell(TagNumber);
        out.Number(value.value.int_value);
    } else if (value.type == FREEXL_CELL_DOUBLE) {
        cell(TagNumber);
        out.Number(value.value.double_value);
    } else if (IsText(value.type)) {
        cell(TagText);
        out.Text(value.value.text_value);
    }
}

bool IsWanted(const char *name, const std::vector<std::string> &wanted)
{
    if (wanted.empty())
        return true;
    for (const std::string &sheet : wanted)
        if (name && strcasecmp(name, sheet.c_str()) == 0)
            return true;
    return false;
}

// Everything FreeXL says goes into the report; every return code is looked at.
void ReportWorkbook(const char *path, const std::vector<std::string> &wanted, Writer &out)
{
    const void *handle = nullptr;
    int rc = freexl_open(path, &handle);
    if (rc == FREEXL_OK && !handle)
        rc = FREEXL_CRAFTED_FILE; // a cell outside the sheet's dimensions ends like this
    unsigned info = 0;
    if (rc == FREEXL_OK && freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED) {
        out.Tag(TagEncrypted);
        freexl_close(handle);
        return;
    }
    unsigned sheets = 0;
    if (rc == FREEXL_OK)
        rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    WorkbookBudget budget;
    bool tooLarge = false;
    for (unsigned s = 0; rc == FREEXL_OK && !tooLarge && s < sheets && s <= 0xFFFF; ++s) {
        const char *name = nullptr;
        unsigned rows = 0;
        unsigned short columns = 0;
        // After the open the last sheet is the active one: each is selected by its index.
        rc = freexl_get_worksheet_name(handle, static_cast<unsigned short>(s), &name);
        if (rc == FREEXL_OK && !IsWanted(name, wanted))
            continue;
        if (rc == FREEXL_OK)
            rc = freexl_select_active_worksheet(handle, static_cast<unsigned short>(s));
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(handle, &rows, &columns);
        if (rc != FREEXL_OK)
            break;
        if (rows > MaxRows || columns > MaxColumns) {
            rc = FREEXL_CRAFTED_FILE;
            break;
        }
        if (!budget.TakeCell() || !budget.TakeText(name ? std::strlen(name) : 0)) {
            tooLarge = true;
            break;
        }
        out.Tag(TagSheet);
        out.Text(name);
        out.U32(rows);
        out.U32(columns);
        for (unsigned r = 0; rc == FREEXL_OK && !tooLarge && r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                rc = freexl_get_cell_value(handle, r, c, &value);
                if (rc != FREEXL_OK)
                    break;
                if (!TakeCell(budget, value)) {
                    tooLarge = true;
                    break;
                }
                ReportCell(out, r, c, value);
            }
        }
        if (rc == FREEXL_OK && !tooLarge)
            out.Tag(TagSheetEnd);
    }
    if (handle)
        freexl_close(handle);
    if (tooLarge) {
        out.Tag(TagTooLarge);
    } else if (rc != FREEXL_OK) {
        out.Tag(TagFailure);
        out.I32(static_cast<int32_t>(FailureOf(rc)));
        out.I32(rc);
    } else {
        out.Tag(TagEnd);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        static const char usage[] = "usage: clockadmin-xls-reader PATH [SHEET...]\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, usage, sizeof usage - 1);
        return 2;
    }
    Writer out(STDOUT_FILENO);
    ReportWorkbook(argv[1], std::vector<std::string>(argv + 2, argv + argc), out);
    return out.Flush() ? 0 : 3;
}
