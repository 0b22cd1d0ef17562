#pragma once

#include <QString>

class QWidget;

// A folder chooser: Qt's own dialog, folders only.
namespace FolderDialog {

// The chosen folder, or an empty text when the operator left the dialog any other way.
QString GetFolder(QWidget *parent, const QString &title);

// Tests: the next call returns this folder (empty: as if cancelled) instead of showing the dialog.
void SetNextFolder(const QString &folder);

} // namespace FolderDialog
