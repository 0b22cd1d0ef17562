/*
 * Reads workbooks back through readers that are independent of the writers under test and brings
 * them into one form, ReadSheet, so that tests can compare cells directly. The xlrd and openpyxl
 * paths share a conversion from the fixture types, while the FreeXL path walks the sheets through
 * the library's C interface. Two helpers treat rows of unequal length as one grid.
 */
#include "WorkbookReaders.h"

#include "XlsFixtures.h"

#include <algorithm>
#include <filesystem>
#include <freexl.h>

namespace {

// get_if gives null unless the variant holds that type, so the first match decides. An error cell
// with code 7 becomes the text "#ERROR 7", and what matches nothing becomes an empty cell.
WorkbookCell FromXlsCell(const XlsCell &cell)
{
    const auto &value = cell.Value();
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    if (const auto *text = std::get_if<std::string>(&value))
        return *text;
    if (const auto *failure = std::get_if<XlsCell::Error>(&value))
        return "#ERROR " + std::to_string(failure->Code);
    return std::monostate{};
}

// Height and Width keep their zeros here, as the fixture's sheets are copied by name and cells
// alone.
std::vector<ReadSheet> FromXlsSheets(const std::vector<XlsSheet> &read)
{
    std::vector<ReadSheet> sheets;
    for (const XlsSheet &sheet : read) {
        ReadSheet &out = sheets.emplace_back();
        out.Name = sheet.Name;
        for (const XlsRow &row : sheet.Rows) {
            std::vector<WorkbookCell> &cells = out.Rows.emplace_back();
            for (const XlsCell &cell : row)
                cells.push_back(FromXlsCell(cell));
        }
    }
    return sheets;
}

} // namespace

bool ReadWithXlrd(const std::string &path, std::vector<ReadSheet> &sheets, std::string &error)
{
    // Read into a local first, so that a failure leaves the caller's sheets untouched.
    std::vector<XlsSheet> read;
    if (!ReadXls(path, read, error))
        return false;
    sheets = FromXlsSheets(read);
    return true;
}

bool ReadWithOpenpyxl(const std::string &path, std::vector<ReadSheet> &sheets, std::string &error)
{
    std::vector<XlsSheet> read;
    if (!ReadXlsx(path, read, error))
        return false;
    sheets = FromXlsSheets(read);
    return true;
}

// One result code runs through all the loops: the first call that fails ends them, and the code is
// turned into the error text after the handle is closed. On failure sheets may hold what was read
// up to then.
bool ReadWithFreeXl(const std::string &path, std::vector<ReadSheet> &sheets, std::string &error)
{
    const void *handle = nullptr;
    int result = freexl_open(path.c_str(), &handle);
    if (result != FREEXL_OK || !handle) {
        // A failed open can still have set the handle, which then has to be released here.
        if (handle)
            freexl_close(handle);
        error = "freexl_open failed with " + std::to_string(result);
        return false;
    }
    unsigned int count = 0;
    result = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    sheets.clear();
    for (unsigned short index = 0; result == FREEXL_OK && index < count; ++index) {
        ReadSheet sheet;
        const char *name = nullptr;
        unsigned short width = 0;
        // The order matters: FreeXL reports dimensions and cell values for the active worksheet,
        // so the sheet is selected before either is asked for.
        if ((result = freexl_get_worksheet_name(handle, index, &name)) != FREEXL_OK
            || (result = freexl_select_active_worksheet(handle, index)) != FREEXL_OK
            || (result = freexl_worksheet_dimensions(handle, &sheet.Height, &width)) != FREEXL_OK)
            break;
        sheet.Name = name ? name : "";
        sheet.Width = width;
        for (unsigned r = 0; result == FREEXL_OK && r < sheet.Height; ++r) {
            std::vector<WorkbookCell> row;
            for (unsigned short c = 0; c < width; ++c) {
                FreeXL_CellValue value;
                if ((result = freexl_get_cell_value(handle, r, c, &value)) != FREEXL_OK)
                    break;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    // Integers are widened to double, so that 3 stored as an integer equals a 3.0
                    // that was written.
                    row.emplace_back(std::in_place_type<double>, value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    row.emplace_back(std::in_place_type<double>, value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    row.emplace_back(std::in_place_type<std::string>, value.value.text_value);
                    break;
                case FREEXL_CELL_NULL:
                    row.emplace_back();
                    break;
                default:
                    // A type without a case of its own becomes visible text, so that a comparison
                    // fails on it and shows the type's number.
                    row.emplace_back(std::in_place_type<std::string>, "#TYPE " + std::to_string(value.type));
                }
            }
            sheet.Rows.push_back(std::move(row));
        }
        sheets.push_back(std::move(sheet));
    }
    // The single close for success and failure once the workbook is open; the cell texts were
    // copied into strings before it.
    freexl_close(handle);
    if (result != FREEXL_OK) {
        error = "FreeXL failed with " + std::to_string(result);
        return false;
    }
    return true;
}

WorkbookCell CellAt(const std::vector<std::vector<WorkbookCell>> &rows, size_t row, size_t column)
{
    // The width is checked against this very row, since rows may differ in length.
    if (row < rows.size() && column < rows[row].size())
        return rows[row][column];
    return std::monostate{};
}

size_t GridWidth(const std::vector<std::vector<WorkbookCell>> &rows)
{
    size_t width = 0;
    for (const auto &row : rows)
        width = std::max(width, row.size());
    return width;
}
