#pragma once

#include "workbook/driver/ConnectString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CRecordset;
class LoaderMessages;

using RowAction = std::function<void(CRecordset &)>;

// Where and what a sheet read reads: the workbook, its connection form and the password that form may
// take, and the query.
struct SheetQuery
{
    std::string FileName;
    const char *ConnectForm;
    std::string Password;
    std::string Query;
};

// Reads the query's result from the workbook, running rowAction on each row up to rowLimit rows.
// opened, when given, runs once the query has opened, before the first row. Returns 1 when the result
// has been read to its end or to the limit, and 0 after a failure that has been shown through messages:
// "没有安装Excel驱动!", or "数据库错误: " and the driver's text. Rows handled before a failure stay handled.
int ReadWorkbookSheet(const SheetQuery &sheet, std::optional<int> rowLimit, const RowAction &rowAction,
                      const std::function<void()> &opened, LoaderMessages &messages);
