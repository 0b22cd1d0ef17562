/*
 * Lets the operator pick one folder in a modal dialog, unless SetNextFolder has left an answer,
 * which GetFolder hands out once without opening anything.
 */
#include "controls/FolderDialog.h"

#include "controls/LocalDateProxyModel.h"

#include <QFileDialog>

#include <optional>

namespace {

// An optional, because an empty text is itself an answer and cannot stand for "nothing stored".
std::optional<QString> NextFolder;

} // namespace

QString FolderDialog::GetFolder(QWidget *parent, const QString &title)
{
    if (NextFolder) {
        const QString folder = *NextFolder;
        NextFolder.reset();
        return folder;
    }
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    CLocalDateProxyModel::Install(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void FolderDialog::SetNextFolder(const QString &folder)
{
    NextFolder = folder;
}
