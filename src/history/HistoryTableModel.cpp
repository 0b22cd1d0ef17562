/*
 * Serves a vector of history rows to a Qt view as a read-only flat table. ShowRows replaces the
 * whole vector at once, and data turns a single cell into text or a colour when the view asks for
 * it. Rows appear in the order the caller gave; nothing here sorts them.
 */
#include "history/HistoryTableModel.h"

#include "platform/Clock.h"

#include <QBrush>
#include <QColor>

namespace {

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

void CHistoryTableModel::ShowRows(std::vector<HistoryRow> rows)
{
    // The swap stands between the two reset calls so that attached views drop their indexes into
    // the old rows before they ask again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int CHistoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CHistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CHistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HistoryRow &row = m_rows[static_cast<size_t>(index.row())];
    if (role == Qt::ForegroundRole)
        return row.What == HistoryRow::Kind::AlarmRaised ? QBrush(QColor(204, 0, 0)) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case TimeColumn:
        // Formatted when shown: a table of a year's changes would take long to format at once.
        return Text(FormatLocalTime(row.At, "%Y-%m-%d %H:%M:%S"));
    case ItemColumn:
        return Text(row.Item);
    case ValueColumn:
        return Text(row.Value);
    case EventColumn:
        return Text(row.Event);
    case NoteColumn:
        return Text(row.Note);
    default:
        return {};
    }
}

QVariant CHistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by section, so the headings must keep the order of enum Column.
    static const char *const headings[ColumnCount] = {"时间", "项目", "值", "事件", "说明"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(headings[section]) : QVariant();
}
