#include "site/RecordExport.h"

#include "platform/Clock.h"
#include "platform/SystemError.h"
#include "platform/SiteLog.h"
#include "site/ReadWorkbookSheet.h"
#include "site/Site.h"
#include "workbook/driver/ConnectString.h"
#include "workbook/driver/DBException.h"
#include "workbook/driver/Database.h"
#include "workbook/driver/FieldConversion.h"
#include "workbook/driver/SqlText.h"
#include "workbook/driver/xlsx/XlsxWriter.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace {

constexpr int NumberColumn = 1;

// "D:\记录" names nothing on this machine: taken as it is, it would be a relative name, and every
// scheduled save would land somewhere nobody looks.
bool IsWindowsFolder(const std::string &folder)
{
    const bool driveLetter = folder.size() >= 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0]));
    return driveLetter || folder.find('\\') != std::string::npos;
}

// The folder of the scheduled save, made when missing; empty with the reason when there is none.
std::filesystem::path ScheduledSaveFolder(const std::string &exportFolder, std::string &reason)
{
    if (IsWindowsFolder(exportFolder)) {
        reason = "导出文件夹" + Quoted(exportFolder) + "带盘符或反斜杠，是 Windows 的写法，本机不能用；请把基表.xls中"
                 "Sheet2的路径改为本机的文件夹，如 /srv/记录";
        return {};
    }
    std::error_code error;
    const std::filesystem::path folder = exportFolder.empty() ? std::filesystem::current_path(error)
                                                              : std::filesystem::absolute(exportFolder, error);
    if (error) {
        reason = "无法确定导出文件夹" + Quoted(exportFolder) + ": " + SystemErrorText(error.value());
        return {};
    }
    std::filesystem::create_directories(folder, error);
    if (error) {
        reason = "无法建立导出文件夹" + Quoted(folder.string()) + ": " + SystemErrorText(error.value());
        return {};
    }
    return folder;
}

// The table definition: every column TEXT but 编号, ANY, which keeps exactly what it is given, a number
// or a text, where INTEGER refuses "A-01".
std::string RecordTableDefinition(const std::vector<std::string> &names)
{
    std::string definition = std::string("CREATE TABLE ") + RecordTableName + " (";
    for (size_t column = 0; column < names.size(); ++column)
        definition += (column ? "," : "") + QuoteIdentifier(names[column])
            + (column == NumberColumn ? " ANY" : " TEXT");
    return definition + ")";
}

// A row of the record's worksheet as a statement: its numbers (the whole numbers of 编号) as integers,
// its texts as texts.
std::string RecordInsert(const std::vector<std::string> &names, const std::vector<WorkbookCell> &cells)
{
    std::string columns, values;
    for (size_t column = 0; column < names.size(); ++column) {
        // Identifiers are always quoted, so that no item name can change what a statement does.
        columns += (column ? "," : "") + QuoteIdentifier(names[column]);
        const WorkbookCell cell = column < cells.size() ? cells[column] : WorkbookCell();
        const auto *number = std::get_if<double>(&cell);
        const auto *text = std::get_if<std::string>(&cell);
        values += (column ? "," : "")
            + (number ? std::to_string(static_cast<int64_t>(*number)) : QuoteLiteral(text ? *text : std::string()));
    }
    return std::string("INSERT INTO ") + RecordTableName + " (" + columns + ") VALUES (" + values + ")";
}

bool WriteRecordXls(const WorksheetData &sheet, const std::string &path, std::string &error)
{
    // Nothing is deleted first: the workbook is written beside the old file and replaces it only when
    // complete, so a failed save never costs the earlier record.
    CDatabase database;
    try {
        database.Open(RecordConnectString(path));
        std::vector<std::string> names;
        for (const WorkbookCell &heading : sheet.Rows.front())
            names.push_back(std::get<std::string>(heading));
        database.ExecuteSQL(RecordTableDefinition(names));
        for (size_t row = 1; row < sheet.Rows.size(); ++row)
            database.ExecuteSQL(RecordInsert(names, sheet.Rows[row]));
        database.Close();
        return true;
    } catch (const CDBException &exception) {
        error = exception.ErrorText();
    } catch (const std::exception &exception) {
        error = std::string("程序出错（") + exception.what() + "）";
    }
    return false;
}

bool EndsWith(const std::string &path, const char *suffix)
{
    const size_t length = std::strlen(suffix);
    return path.size() > length && strcasecmp(path.c_str() + path.size() - length, suffix) == 0;
}

} // namespace

RecordFileFormat RecordFormatOfPath(const std::string &path, RecordFileFormat setting)
{
    if (EndsWith(path, ".xls"))
        return RecordFileFormat::Xls;
    if (EndsWith(path, ".xlsx"))
        return RecordFileFormat::Xlsx;
    return setting;
}

const char *RecordFileSuffix(RecordFileFormat format)
{
    return format == RecordFileFormat::Xlsx ? "xlsx" : "xls";
}

WorksheetData RecordWorksheet(const Site &site, const SiteReading &reading)
{
    WorksheetData sheet{RecordTableName, {{}}};
    for (const std::string &name : RecordColumnNames(site))
        sheet.Rows.front().emplace_back(name);
    for (std::vector<std::string> &texts : MakeRecord(site, reading)) {
        std::vector<WorkbookCell> &cells = sheet.Rows.emplace_back();
        for (size_t column = 0; column < texts.size(); ++column) {
            const std::optional<int64_t> number = column == NumberColumn ? WholeNumberFromText(texts[column])
                                                                         : std::nullopt;
            if (number)
                cells.emplace_back(static_cast<double>(*number));
            else
                cells.emplace_back(std::move(texts[column]));
        }
    }
    return sheet;
}

std::string RecordConnectString(const std::string &path)
{
    return FormatConnectString(CreateForm, {RecordDriverName, path, path});
}

bool WriteRecordWorkbook(const Site &site, const SiteReading &reading, const std::string &path, std::string &error)
{
    const WorksheetData sheet = RecordWorksheet(site, reading);
    if (RecordFormatOfPath(path, site.Settings.RecordFormat) == RecordFileFormat::Xls)
        return WriteRecordXls(sheet, path, error);
    if (WriteXlsxWorkbook(path, {sheet}, error))
        return true;
    // As the driver words a failure of the .xls.
    error = "无法写入工作簿" + Quoted(path) + ": " + error;
    return false;
}

std::string AutoSavePath(const std::string &exportFolder, const std::string &timeStamp, RecordFileFormat format)
{
    return (std::filesystem::path(exportFolder) / (timeStamp + "." + RecordFileSuffix(format))).string();
}

AutoSaveOutcome AutoSaveRecords(const Site &site, const SiteReading &reading)
{
    AutoSaveOutcome outcome;
    std::string reason;
    const std::filesystem::path folder = ScheduledSaveFolder(site.ScheduleTable.ExportFolder, reason);
    if (folder.empty()) {
        outcome.Message = "定时保存记录失败: " + reason;
    } else {
        const std::string timeStamp = FormatLocalTime(Clock::Current().Now(), "%Y%m%d%H%M%S");
        const std::string path = AutoSavePath(folder.string(), timeStamp, site.Settings.RecordFormat);
        outcome.Saved = WriteRecordWorkbook(site, reading, path, reason);
        // Most reasons name the workbook already.
        if (!outcome.Saved && reason.find(path) == std::string::npos)
            reason = path + ": " + reason;
        outcome.Message = outcome.Saved ? "定时保存记录 " + path : "定时保存记录失败: " + reason;
    }
    SiteLog::Write(outcome.Message);
    return outcome;
}
