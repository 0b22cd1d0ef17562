/*
 * Rewrites the date text of a file list on its way to the view and passes other data through
 * unchanged.
 */
#include "controls/LocalDateProxyModel.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

namespace {

constexpr int DateColumn = 3;

} // namespace

QVariant CLocalDateProxyModel::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    // lastModified needs an index of the source model, hence the mapping.
    if (role == Qt::DisplayRole && index.column() == DateColumn && files)
        return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
}

void CLocalDateProxyModel::Install(QFileDialog &dialog)
{
    // As a child of the dialog, the proxy is freed with it.
    dialog.setProxyModel(new CLocalDateProxyModel(&dialog));
}
