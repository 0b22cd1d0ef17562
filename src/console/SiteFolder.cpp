/*
 * Finds the folder to work in and makes it the process's current one. Enter takes the path from
 * Choose; a folder that passes IsSite is written to a per-user file, which a later Choose reads
 * back.
 */
#include "console/SiteFolder.h"

#include "controls/FolderDialog.h"
#include "site/WorkbookLoaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString RememberedFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/clockadmin/site");
}

} // namespace

bool SiteFolder::IsSite(const QString &folder)
{
    const QDir dir(folder);
    // QDir takes an empty path as the current folder, so an empty name is refused first.
    return !folder.isEmpty()
        && (QFileInfo::exists(dir.filePath(QString::fromUtf8(ConfigurationWorkbookName)))
            || QFileInfo::exists(dir.filePath(QString::fromUtf8(InventoryWorkbookName))));
}

QString SiteFolder::Remembered()
{
    QFile file(RememberedFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

void SiteFolder::Remember(const QString &folder)
{
    const QString absolute = QDir(folder).absolutePath();
    if (absolute == Remembered())
        return;
    // QSaveFile does not create missing folders; the old file stays in place until commit
    // succeeds.
    QDir().mkpath(QFileInfo(RememberedFile()).path());
    QSaveFile file(RememberedFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(absolute.toUtf8() + '\n');
        file.commit();
    }
}

QString SiteFolder::Choose()
{
    if (IsSite(QDir::currentPath()))
        return QDir::currentPath();
    const QString remembered = Remembered();
    if (IsSite(remembered))
        return remembered;
    return FolderDialog::GetFolder(nullptr, QString::fromUtf8(DialogTitle));
}

bool SiteFolder::Enter()
{
    const QString site = Choose();
    if (site.isEmpty() || !QDir::setCurrent(site))
        return false;
    // A folder picked in the dialog may hold neither workbook; it is still entered, but not
    // remembered.
    if (IsSite(site))
        Remember(site);
    return true;
}
