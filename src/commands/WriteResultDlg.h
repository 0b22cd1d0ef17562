#pragma once

#include "snmpset/WriteRun.h"

#include <QDialog>

#include <vector>

class QLabel;
class QTableWidget;

// The window "发送结果": a run's summary and each failed write with its clock and reason. Not modal:
// the console goes on while it is open.
class CWriteResultDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CWriteResultDlg(QWidget *parent = nullptr);

    void SetResults(const QString &summary, const std::vector<WriteFailure> &failures);
    QString Summary() const;
    // Row by row, the columns IP地址, 编号, 位置, 项目, 对象, 值, 原因.
    std::vector<QStringList> Rows() const;

private:
    QLabel *m_summary = nullptr;
    QTableWidget *m_table = nullptr;
};
