#pragma once

#include "watch/Alarm.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class CAlarmTableModel;
class QLineEdit;
class QPushButton;
class QTableView;

// The window "告警": the active alarms while the fleet is watched. "确认" acknowledges the selected ones,
// "全部确认" every one that nobody has acknowledged, both with the remark typed below the list (it may
// stay empty); a double click on an alarm picks its clock in the grid. Not modal: the console goes on
// while it is open. It asks; the watch answers with the alarms as they stand afterwards.
class CAlarmDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAlarmDlg(QWidget *parent = nullptr);

    // The alarms to list; the selection stays on the same alarms. watching false: nothing can be
    // acknowledged.
    void ShowAlarms(const std::vector<Alarm> &alarms, bool watching);
    // The numbers of the selected alarms, in list order.
    std::vector<int64_t> SelectedAlarms() const;

    QTableView &Table() const { return *m_table; }
    CAlarmTableModel &Model() const { return *m_model; }
    QLineEdit &RemarkEdit() const { return *m_remark; }
    QPushButton &AcknowledgeButton() const { return *m_acknowledge; }
    QPushButton &AcknowledgeAllButton() const { return *m_acknowledgeAll; }

signals:
    void AcknowledgeRequested(const std::vector<int64_t> &ids, const QString &remark);
    void AcknowledgeAllRequested(const QString &remark);
    // The clock of a double-clicked alarm: its IP text and 编号.
    void ClockPicked(const QString &ip, const QString &number);

private:
    void UpdateButtons();
    void AcknowledgeSelected();
    void AcknowledgeAll();

    CAlarmTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QLineEdit *m_remark = nullptr;
    QPushButton *m_acknowledge = nullptr;
    QPushButton *m_acknowledgeAll = nullptr;
    bool m_watching = false;
};
