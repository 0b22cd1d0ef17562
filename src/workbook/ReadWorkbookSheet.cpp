/*
 * Opens a workbook through the Excel driver, runs one query and hands its rows to the caller's
 * action one by one, turning a missing driver or a CDBException into a message and a 0.
 */
#include "workbook/ReadWorkbookSheet.h"

#include "console/MonitoringTables.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "workbook/ConnectString.h"
#include "workbook/DBException.h"
#include "workbook/Database.h"
#include "workbook/FindExcelDriver.h"
#include "workbook/Recordset.h"

int ReadWorkbookSheet(const std::string &fileName, const char *connectForm, const std::string &query,
                      std::optional<int> rowLimit, const RowAction &rowAction, int32_t *count)
{
    const std::string driver = FindExcelDriver();
    if (driver.empty()) {
        MessageBox::Show(QString::fromUtf8("没有安装Excel驱动!"));
        return 0;
    }
    const std::string connect = FormatConnectString(connectForm, {driver, fileName, Settings.ConfigWorkbookPassword});
    CDatabase database;
    CRecordset records(database);
    try {
        database.Open(connect);
        records.Open(query);
        if (count) {
            // Held only for the reset, because the loaders' row actions lock TablesMutex
            // themselves.
            std::lock_guard lock(TablesMutex);
            *count = 0;
        }
        // With a limit of 10 and 12 rows, the action runs for handled 0 to 9 and the last two rows
        // are left unread.
        for (int handled = 0; !records.IsEOF() && (!rowLimit || handled < *rowLimit); ++handled) {
            rowAction(records);
            records.MoveNext();
        }
        records.Close();
        database.Close();
        return 1;
    } catch (const CDBException &e) {
        records.Close();
        database.Close();
        MessageBox::Show(QString::fromUtf8("数据库错误: " + e.ErrorText()));
        return 0;
    }
}
