#include "site/ReadWorkbookSheet.h"

#include "site/LoaderMessages.h"
#include "workbook/driver/ConnectString.h"
#include "workbook/driver/DBException.h"
#include "workbook/driver/Database.h"
#include "workbook/driver/FindExcelDriver.h"
#include "workbook/driver/Recordset.h"
#include "workbook/driver/SqlText.h"

#include <exception>
#include <new>

int ReadWorkbookSheet(const SheetQuery &sheet, std::optional<int> rowLimit, const RowAction &rowAction,
                      const std::function<void()> &opened, LoaderMessages &messages)
{
    const std::string &fileName = sheet.FileName;
    const std::string &query = sheet.Query;
    const std::string driver = FindExcelDriver();
    if (driver.empty()) {
        messages.Show("没有安装Excel驱动!");
        return 0;
    }
    const std::string connect = FormatConnectString(sheet.ConnectForm, {driver, fileName, sheet.Password});
    CDatabase database;
    CRecordset records(database);
    // Only the database error leaves a read; a workbook that exhausts memory, or any other failure,
    // becomes one too rather than ending the console.
    const auto reportFailure = [&](const std::string &text) {
        records.Close();
        database.Close();
        messages.Show("数据库错误: " + text);
        return 0;
    };
    try {
        // Only the sheets the query reads: another sheet, however large or damaged, stops nothing.
        database.Open(connect, SheetsNamedIn(query));
        records.Open(query);
        if (opened)
            opened();
        for (int handled = 0; !records.IsEOF() && (!rowLimit || handled < *rowLimit); ++handled) {
            rowAction(records);
            records.MoveNext();
        }
        records.Close();
        database.Close();
        return 1;
    } catch (const CDBException &e) {
        return reportFailure(e.ErrorText());
    } catch (const std::bad_alloc &) {
        return reportFailure("内存不足，无法读取工作簿" + Quoted(fileName));
    } catch (const std::exception &e) {
        return reportFailure("读取工作簿" + Quoted(fileName) + "时出错（" + e.what() + "）");
    }
}
