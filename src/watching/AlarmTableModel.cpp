/*
 * Holds its own copy of the alarm list and presents it to Qt as a read-only table. ShowAlarms
 * swaps the whole list, after which the views ask for sizes, headings and cells again. Row i is
 * element i of the list, so the order handed in is the order shown, and a row number is good only
 * until the next swap; RowOf finds an alarm's row again by its id.
 */
#include "watching/AlarmTableModel.h"

#include "platform/Clock.h"

#include <QBrush>
#include <QColor>

namespace {

QString Text(const std::string &text)
{
    // Takes the bytes as UTF-8.
    return QString::fromStdString(text);
}

QString TimeText(std::chrono::system_clock::time_point moment)
{
    return Text(FormatLocalTime(moment, "%Y-%m-%d %H:%M:%S"));
}

// "operator 2026-03-04 05:06:07：已通知机房", or empty while nobody has acknowledged it.
QString AcknowledgementText(const Alarm &alarm)
{
    if (!alarm.Acknowledged)
        return QString();
    QString text = Text(alarm.Acknowledged->By) + ' ' + TimeText(alarm.Acknowledged->At);
    if (!alarm.Acknowledged->Remark.empty())
        text += QString::fromUtf8("：") + Text(alarm.Acknowledged->Remark);
    return text;
}

} // namespace

void CAlarmTableModel::ShowAlarms(std::vector<Alarm> alarms)
{
    // The list may change only between these two calls, which make attached views discard their
    // indexes, selection included.
    beginResetModel();
    m_alarms = std::move(alarms);
    endResetModel();
}

int CAlarmTableModel::RowOf(int64_t id) const
{
    for (size_t row = 0; row < m_alarms.size(); ++row)
        if (m_alarms[row].Id == id)
            return static_cast<int>(row);
    return -1;
}

int CAlarmTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_alarms.size());
}

int CAlarmTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CAlarmTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Alarm &alarm = m_alarms[static_cast<size_t>(index.row())];
    // An empty variant leaves the view its normal text colour.
    if (role == Qt::ForegroundRole)
        return alarm.Acknowledged ? QVariant() : QBrush(QColor(204, 0, 0));
    // The tooltip repeats the cell's text, so that a text cut off by a narrow column can still be
    // read.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case NumberColumn:
        return Text(alarm.ClockNumber);
    case LocationColumn:
        return Text(alarm.ClockLocation);
    case IpColumn:
        return Text(alarm.ClockIp);
    case ItemColumn:
        return Text(alarm.Item);
    case ValueColumn:
        return Text(alarm.Value);
    case RuleColumn:
        return Text(alarm.Rule);
    case SinceColumn:
        return TimeText(alarm.Since);
    case AcknowledgedColumn:
        return AcknowledgementText(alarm);
    default:
        return {};
    }
}

QVariant CAlarmTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section >= 0 && section < rowCount() ? QStringLiteral("#%1").arg(m_alarms[section].Id) : QVariant();
    // The headings are indexed by section and must stay in the order of Column.
    static const char *const headings[ColumnCount] = {"编号", "位置", "IP",       "项目",
                                                      "值",   "条件", "开始时间", "确认人/确认时间"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(headings[section]) : QVariant();
}
