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

#include <cctype>
#include <filesystem>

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

std::string RecordInsert(const std::vector<std::string> &names, const std::vector<std::string> &texts)
{
    std::string columns, values;
    for (size_t column = 0; column < names.size(); ++column) {
        columns += (column ? "," : "") + QuoteIdentifier(names[column]);
        // Identifiers are always quoted, so that no item name can change what a statement does.
        const std::string text = column < texts.size() ? texts[column] : std::string();
        const std::optional<int64_t> number = column == NumberColumn ? WholeNumberFromText(text) : std::nullopt;
        values += (column ? "," : "") + (number ? std::to_string(*number) : QuoteLiteral(text));
    }
    return std::string("INSERT INTO ") + RecordTableName + " (" + columns + ") VALUES (" + values + ")";
}

} // namespace

std::string RecordConnectString(const std::string &path)
{
    return FormatConnectString(CreateForm, {RecordDriverName, path, path});
}

bool WriteRecordWorkbook(const Site &site, const SiteReading &reading, const std::string &path, std::string &error)
{
    // Nothing is deleted first: the workbook is written beside the old file and replaces it only when
    // complete, so a failed save never costs the earlier record.
    CDatabase database;
    try {
        database.Open(RecordConnectString(path));
        const std::vector<std::string> names = RecordColumnNames(site);
        database.ExecuteSQL(RecordTableDefinition(names));
        for (const std::vector<std::string> &row : MakeRecord(site, reading))
            database.ExecuteSQL(RecordInsert(names, row));
        database.Close();
        return true;
    } catch (const CDBException &exception) {
        error = exception.ErrorText();
    } catch (const std::exception &exception) {
        error = std::string("程序出错（") + exception.what() + "）";
    }
    return false;
}

std::string AutoSavePath(const std::string &exportFolder, const std::string &timeStamp)
{
    return (std::filesystem::path(exportFolder) / (timeStamp + ".xls")).string();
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
        const std::string path = AutoSavePath(folder.string(), timeStamp);
        outcome.Saved = WriteRecordWorkbook(site, reading, path, reason);
        // Most reasons name the workbook already.
        if (!outcome.Saved && reason.find(path) == std::string::npos)
            reason = path + ": " + reason;
        outcome.Message = outcome.Saved ? "定时保存记录 " + path : "定时保存记录失败: " + reason;
    }
    SiteLog::Write(outcome.Message);
    return outcome;
}
