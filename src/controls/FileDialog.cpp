#include "controls/FileDialog.h"

#include "controls/LocalDateProxyModel.h"

#include <QFileDialog>
#include <QFileInfo>

#include <optional>

namespace {

std::optional<QString> NextFileName;

} // namespace

QString FileDialog::GetSaveFileName(QWidget *parent, const QString &startFolder, const QString &suffix)
{
    if (NextFileName) {
        const QString path = *NextFileName;
        NextFileName.reset();
        return path;
    }
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    CLocalDateProxyModel::Install(dialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilter(QString::fromUtf8("查询结果文件(*.%1)").arg(suffix));
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir())
        dialog.setDirectory(QFileInfo(startFolder).absoluteFilePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void FileDialog::SetNextFileName(const QString &path)
{
    NextFileName = path;
}
