/*
 * Decides whether a set of worksheets can be stored, stopping at the first problem with a message
 * that names the sheet. Names are checked for the whole workbook before any cells, so a bad name
 * in the last sheet is reported ahead of too many rows in the first. The set of folded names lives
 * for one call and is shared by its name checks, which is how duplicates are found.
 */
#include "workbook/driver/biff8/WorksheetLimits.h"

#include "workbook/driver/biff8/Utf16Text.h"

#include <set>

namespace {

// A cell's reference in A1 style, from indices counted from 0.
std::string CellReference(size_t row, size_t column)
{
    std::string letters;
    // Letters come out last first, hence the insertion at the front. There is no zero digit, hence
    // n - 1: column 27 gives n = 28, 'B', then n = 1, 'A', so "AB".
    for (size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(row + 1);
}

bool CheckSheetName(const WorksheetData &sheet, std::set<std::u16string> &folded, std::string &error)
{
    const std::u16string name = Utf8ToUtf16(sheet.Name);
    if (name.empty() || name.size() > MaxSheetNameUnits) {
        error = "The worksheet name \"" + sheet.Name + "\" must have 1 to " + std::to_string(MaxSheetNameUnits)
            + " characters.";
        return false;
    }
    for (char forbidden : std::string(":\\/?*[]")) {
        if (name.find(static_cast<char16_t>(forbidden)) != std::u16string::npos) {
            error = "The worksheet name \"" + sheet.Name + "\" contains '" + forbidden
                + "'; names cannot contain any of : \\ / ? * [ ].";
            return false;
        }
    }
    // The insertion is also the duplicate test: it fails when an earlier sheet has already put the
    // same folded name in the set.
    if (!folded.insert(FoldCase(name)).second) {
        error = "The worksheet name \"" + sheet.Name
            + "\" is used more than once (names that differ only in case are the same).";
        return false;
    }
    return true;
}

bool CheckSheetCells(const WorksheetData &sheet, std::string &error)
{
    const std::string where = "The worksheet \"" + sheet.Name + "\"";
    if (sheet.Rows.size() > MaxWorksheetRows) {
        error = where + " has " + std::to_string(sheet.Rows.size()) + " rows; a worksheet holds at most "
            + std::to_string(MaxWorksheetRows) + ".";
        return false;
    }
    for (size_t r = 0; r < sheet.Rows.size(); ++r) {
        const auto &row = sheet.Rows[r];
        // Rows may differ in length, so the width is tested row by row.
        if (row.size() > MaxWorksheetColumns) {
            error = where + " has " + std::to_string(row.size()) + " columns in row " + std::to_string(r + 1)
                + "; a worksheet holds at most " + std::to_string(MaxWorksheetColumns) + ".";
            return false;
        }
        for (size_t c = 0; c < row.size(); ++c) {
            const auto *text = std::get_if<std::string>(&row[c]);
            if (!text || text->size() <= MaxCellTextUnits)
                continue; // a UTF-8 text never has more UTF-16 units than bytes
            // Only texts of more than 32767 bytes are converted and counted: 20000 Chinese
            // characters of three bytes each are 60000 bytes but 20000 units, and pass.
            const size_t units = Utf8ToUtf16(*text).size();
            if (units > MaxCellTextUnits) {
                error = where + " has " + std::to_string(units) + " characters in cell " + CellReference(r, c)
                    + "; a cell holds at most " + std::to_string(MaxCellTextUnits) + ".";
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool CheckWorksheets(const std::vector<WorksheetData> &sheets, std::string &error)
{
    if (sheets.empty()) {
        error = "A workbook needs at least one worksheet.";
        return false;
    }
    std::set<std::u16string> folded;
    for (const WorksheetData &sheet : sheets) {
        if (!CheckSheetName(sheet, folded, error))
            return false;
    }
    for (const WorksheetData &sheet : sheets) {
        if (!CheckSheetCells(sheet, error))
            return false;
    }
    return true;
}
