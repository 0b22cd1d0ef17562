#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CRecordset;

// The connection forms: the driver name takes the first %s and the workbook's file name the second;
// the password, from the setting ConfigWorkbookPassword, the third.
inline constexpr const char *PasswordReadForm = "ODBC;DRIVER={%s};DSN='''';DBQ=%s;password='%s'";
inline constexpr const char *ReadForm = "ODBC;DRIVER={%s};DSN='''';DBQ=%s";
inline constexpr const char *CreateForm = "DRIVER={%s};DSN='''';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"%s\";DBQ=%s";
inline constexpr const char *CreateDriverName = "MICROSOFT EXCEL DRIVER (*.XLS)";

using RowAction = std::function<void(CRecordset &)>;

// Reads the query's result from the workbook, running rowAction on each row up to rowLimit rows.
// count, when given, becomes 0 once the query has opened; the row action adds to it. Returns 1 when
// the result has been read to its end or to the limit, and 0 after a failure that has already been
// shown to the operator: "没有安装Excel驱动!", or "数据库错误: " and the driver's text. Rows stored
// before a failure stay stored.
int ReadWorkbookSheet(const std::string &fileName, const char *connectForm, const std::string &query,
                      std::optional<int> rowLimit, const RowAction &rowAction, int32_t *count);
