#pragma once

#include "history/HistoryView.h"

#include <QAbstractTableModel>

#include <vector>

// The table of a clock's window, newest first: 时间, 项目, 值, 事件 ("变化", "告警 #12", "解除 #12",
// "确认 #12"; empty for a change of how the clock answers) and 说明 (a time value's 时差, an alarm's rule,
// who acknowledged it and their remark, when a silent clock last answered). A raised alarm's row is red.
class CHistoryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        TimeColumn,
        ItemColumn,
        ValueColumn,
        EventColumn,
        NoteColumn,
        ColumnCount,
    };

    using QAbstractTableModel::QAbstractTableModel;

    void ShowRows(std::vector<HistoryRow> rows);
    const std::vector<HistoryRow> &Rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<HistoryRow> m_rows;
};
