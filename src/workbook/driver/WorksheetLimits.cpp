/*
 * Checks worksheets against the limits of a workbook format before they are written, stopping at
 * the first problem and describing it in error. CheckWorksheets passes every name through
 * CheckSheetName, which shares one set of folded names across the sheets to find duplicates, and
 * only then has CheckSheetCells look at rows and cells. A true result leaves error as it was.
 */
#include "workbook/driver/WorksheetLimits.h"

#include "workbook/driver/Utf16Text.h"

#include <cmath>
#include <set>

// Column letters have no zero digit, hence the n - 1 at each step: column 27 starts with n = 28,
// gives "B", goes on with n = 1 and gives "A", so the result is "AB".
std::string CellReference(size_t row, size_t column)
{
    std::string letters;
    for (size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(row + 1);
}

namespace {

bool CheckSheetName(const WorksheetData &sheet, const SheetLimits &limits, std::set<std::u16string> &folded,
                    std::string &error)
{
    const std::u16string name = Utf8ToUtf16(sheet.Name);
    // Length counts UTF-16 units, so a character outside the BMP takes two of the 31. Refusing an
    // empty name here also keeps front() and back() below valid.
    if (name.empty() || name.size() > MaxSheetNameUnits) {
        error = "工作表名“" + sheet.Name + "”应有 1 到 " + std::to_string(MaxSheetNameUnits) + " 个字符";
        return false;
    }
    for (char forbidden : std::string(":\\/?*[]")) {
        if (name.find(static_cast<char16_t>(forbidden)) != std::u16string::npos) {
            error = "工作表名“" + sheet.Name + "”含有“" + forbidden + "”；工作表名不能含有 : \\ / ? * [ ] 中的任何一个";
            return false;
        }
    }
    if (!limits.ApostropheAtNameEnds && (name.front() == u'\'' || name.back() == u'\'')) {
        error = "工作表名“" + sheet.Name + "”以 ' 开头或结尾；.xlsx 工作表名不能这样";
        return false;
    }
    // The set must outlive the single call, since a clash shows only against names inserted for
    // earlier sheets: "Data" followed by "DATA" fails on the second.
    if (!folded.insert(FoldCase(name)).second) {
        error = "工作表名“" + sheet.Name + "”用了不止一次（只有大小写不同的名称算作相同）";
        return false;
    }
    return true;
}

bool CheckSheetCells(const WorksheetData &sheet, const SheetLimits &limits, std::string &error)
{
    const std::string where = "工作表“" + sheet.Name + "”";
    if (sheet.Rows.size() > limits.Rows) {
        error = where + "有 " + std::to_string(sheet.Rows.size()) + " 行；一个工作表最多 " + std::to_string(limits.Rows)
            + " 行";
        return false;
    }
    for (size_t r = 0; r < sheet.Rows.size(); ++r) {
        const auto &row = sheet.Rows[r];
        // Each row is measured by itself, as rows may differ in length.
        if (row.size() > limits.Columns) {
            error = where + "第 " + std::to_string(r + 1) + " 行有 " + std::to_string(row.size()) + " 列；一个工作表最多 "
                + std::to_string(limits.Columns) + " 列";
            return false;
        }
        for (size_t c = 0; c < row.size(); ++c) {
            const auto *number = std::get_if<double>(&row[c]);
            if (number && !limits.NonFiniteNumbers && !std::isfinite(*number)) {
                error = where + "的单元格 " + CellReference(r, c) + " 不是有限的数";
                return false;
            }
            const auto *text = std::get_if<std::string>(&row[c]);
            if (!text || text->size() <= MaxCellTextUnits)
                continue; // a UTF-8 text never has more UTF-16 units than bytes
            // Only a text with more bytes than the limit is converted and counted exactly: 32767
            // Chinese characters of three bytes each take 98301 bytes but just 32767 units, and
            // pass.
            const size_t units = Utf8ToUtf16(*text).size();
            if (units > MaxCellTextUnits) {
                error = where + "的单元格 " + CellReference(r, c) + " 有 " + std::to_string(units) + " 个字符；一个单元格最多 "
                    + std::to_string(MaxCellTextUnits) + " 个字符";
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool CheckWorksheets(const std::vector<WorksheetData> &sheets, const SheetLimits &limits, std::string &error)
{
    if (sheets.empty()) {
        error = "工作簿至少要有一个工作表";
        return false;
    }
    std::set<std::u16string> folded;
    // All names come before any cells, so a bad name in the last sheet is reported ahead of a bad
    // cell in the first.
    for (const WorksheetData &sheet : sheets) {
        if (!CheckSheetName(sheet, limits, folded, error))
            return false;
    }
    for (const WorksheetData &sheet : sheets) {
        if (!CheckSheetCells(sheet, limits, error))
            return false;
    }
    return true;
}
