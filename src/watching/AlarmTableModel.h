#pragma once

#include "watch/Alarm.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

// The active alarms as the window "告警" lists them, one row an alarm in the order of their numbers
// (shown as "#12" beside each row): 编号, 位置 and IP of the clock as the inventory named it when the
// alarm was raised, 项目, 值, 条件, 开始时间 and 确认人/确认时间 (with the remark). An unacknowledged
// alarm's row is red.
class CAlarmTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        NumberColumn,
        LocationColumn,
        IpColumn,
        ItemColumn,
        ValueColumn,
        RuleColumn,
        SinceColumn,
        AcknowledgedColumn,
        ColumnCount,
    };

    using QAbstractTableModel::QAbstractTableModel;

    void ShowAlarms(std::vector<Alarm> alarms);
    const std::vector<Alarm> &Alarms() const { return m_alarms; }
    // The row of the alarm with this number, or -1.
    int RowOf(int64_t id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Alarm> m_alarms;
};
