#pragma once

#include <QString>

class QWidget;

// The save dialog of the record export: Qt's own dialog, default suffix "xls", the one filter
// "查询结果文件(*.xls)", and a question before an existing file is overwritten.
namespace FileDialog {

// The chosen full path, or an empty text when the operator left the dialog any other way. The dialog
// opens in startFolder when that is an existing folder.
QString GetSaveFileName(QWidget *parent, const QString &startFolder);

// Tests: the next call returns this path (empty: as if cancelled) instead of showing the dialog.
void SetNextFileName(const QString &path);

} // namespace FileDialog
