#include "console/RecordSaving.h"

#include "console/MonitoringTables.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "snmp/GridSetUp.h"
#include "workbook/RecordExport.h"

void SaveRecords(const CColorListCtrl &grid, QWidget *parent)
{
    const QString path = FileDialog::GetSaveFileName(parent, QString::fromStdString(ScheduleTable.ExportFolder));
    if (path.isEmpty())
        return;
    std::string error;
    if (!WriteRecordWorkbook(GridRecordTexts(grid), path.toStdString(), error))
        MessageBox::Show(QString::fromUtf8("保存记录失败: %1").arg(QString::fromStdString(error)));
}
