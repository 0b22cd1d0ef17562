/*
 * Links the save dialog to the record writer, whose error text comes back for the message box.
 */
#include "console/RecordSaving.h"

#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "site/Site.h"
#include "site/RecordExport.h"

void SaveRecords(const Site &site, const SiteReading &reading, QWidget *parent)
{
    const QString path = FileDialog::GetSaveFileName(parent, QString::fromStdString(site.ScheduleTable.ExportFolder));
    // An empty path ends the save silently, before anything is written.
    if (path.isEmpty())
        return;
    std::string error;
    if (!WriteRecordWorkbook(site, reading, path.toStdString(), error))
        MessageBox::Show(QString::fromUtf8("保存记录失败: %1").arg(QString::fromStdString(error)));
}
