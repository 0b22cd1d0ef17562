#pragma once

#include <QString>

class QWidget;

// The save dialog of the record export: Qt's own dialog, the default suffix of the records' format
// ("xls" or "xlsx"), the one filter "查询结果文件(*.xls)" or "查询结果文件(*.xlsx)", and a question before an
// existing file is overwritten. A name typed without an ending gets the suffix; one typed with another
// ending keeps it.
namespace FileDialog {

// The chosen full path, or an empty text when the operator left the dialog any other way. The dialog
// opens in startFolder when that is an existing folder.
QString GetSaveFileName(QWidget *parent, const QString &startFolder, const QString &suffix = QStringLiteral("xls"));

// Tests: the next call returns this path (empty: as if cancelled) instead of showing the dialog.
void SetNextFileName(const QString &path);

} // namespace FileDialog
