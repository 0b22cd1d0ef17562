#include "console/RecordSaving.h"

#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "site/Site.h"
#include "site/RecordExport.h"

void SaveRecords(const Site &site, const SiteReading &reading, QWidget *parent)
{
    // The path decides the format (RecordFormatOfPath): a name typed with .xls or .xlsx is saved in that
    // format, any other in the setting's, which the dialog offers.
    const QString path = FileDialog::GetSaveFileName(parent, QString::fromStdString(site.ScheduleTable.ExportFolder),
                                                     QString::fromLatin1(RecordFileSuffix(site.Settings.RecordFormat)));
    if (path.isEmpty())
        return;
    std::string error;
    if (!WriteRecordWorkbook(site, reading, path.toStdString(), error))
        MessageBox::Show(QString::fromUtf8("保存记录失败: %1").arg(QString::fromStdString(error)));
}
