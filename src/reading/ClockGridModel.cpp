#include "reading/ClockGridModel.h"

#include "controls/ColorListCtrl.h"
#include "controls/ColorRowModel.h"
#include "platform/Clock.h"
#include "site/RecordColumns.h"
#include "site/Site.h"
#include "watch/ClockAlarms.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

CellAlarm StateOf(const Alarm &alarm)
{
    return alarm.Acknowledged ? CellAlarm::Acknowledged : CellAlarm::Unacknowledged;
}

// Relies on the order of CellAlarm's values: the larger one wins, so an acknowledged alarm never
// hides an unacknowledged one.
void Raise(CellAlarm &mark, CellAlarm state)
{
    mark = std::max(mark, state);
}

} // namespace

// Starts with an empty site, and ShowSite puts one in place of a null pointer, so m_site can be
// used without a check.
CClockGridModel::CClockGridModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_site(std::make_shared<const Site>())
{
}

CClockGridModel::~CClockGridModel() = default;

void CClockGridModel::ShowSite(std::shared_ptr<const Site> site)
{
    beginResetModel();
    m_site = site ? std::move(site) : std::make_shared<const Site>();
    m_columns = GridColumnsOf(*m_site);
    m_reading = {{}, std::vector<std::optional<ClockReading>>(m_site->DeviceInventory.size())};
    m_firstFilled = 1;
    m_lastFilled = 0;
    m_silentSince.clear();
    MarkAlarms();
    endResetModel();
}

void CClockGridModel::ShowAlarms(std::vector<Alarm> active)
{
    if (active.empty() && m_alarms.empty())
        return;
    m_alarms = std::move(active);
    MarkAlarms();
    // The whole grid is announced because old marks may have gone from any cell; the roles are
    // limited to colours and marks, as no text has changed.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {PaletteTextRole, PaletteBackRole, CellAlarmRole});
}

// Rebuilds m_rowAlarms from m_alarms and the site, so it has to run whenever either changes.
// Alarms of clocks that the site does not list are left out here but stay in m_alarms, and are
// marked again if a later site has the clock.
void CClockGridModel::MarkAlarms()
{
    m_rowAlarms.clear();
    if (m_alarms.empty())
        return;
    // The keys are views into the inventory's strings, which m_site keeps alive during the call. A
    // clock listed twice with the same IP and number has two rows here, and both are marked.
    std::unordered_map<ClockIdView, std::vector<int>, ClockIdHash, ClockIdEqual> rows;
    for (size_t clock = 0; clock < m_site->DeviceInventory.size(); ++clock) {
        const InventoryClock &listed = m_site->DeviceInventory[clock];
        rows[ClockIdView{listed.IpText, listed.Number}].push_back(static_cast<int>(clock));
    }
    // Alarms name their items as records name the columns, so that clashing names stay apart.
    const std::vector<std::string> names = RecordColumnNames(*m_site);
    // A name's position in the record is used as its grid column, so the two must keep the same
    // order. Starting behind the inventory fields keeps an item from matching one of them.
    std::unordered_map<std::string_view, int> columns;
    for (size_t column = InventoryFieldCount; column < names.size(); ++column)
        columns.emplace(names[column], static_cast<int>(column));
    for (const Alarm &alarm : m_alarms) {
        const auto clock = rows.find(ClockIdView{alarm.ClockIp, alarm.ClockNumber});
        if (clock == rows.end())
            continue;
        const auto column = columns.find(alarm.Item);
        for (const int row : clock->second) {
            RowAlarms &marks = m_rowAlarms[row];
            // The clock's mark takes in every alarm, including one whose item has no column, so
            // the inventory cells show it even when no value cell does.
            Raise(marks.Clock, StateOf(alarm));
            if (IsLostContact(alarm))
                Raise(marks.Lost, StateOf(alarm));
            else if (column != columns.end())
                Raise(marks.Cells[column->second], StateOf(alarm));
        }
    }
}

// A value cell gets the stronger of its own mark and the row's lost-contact mark: acknowledged
// lost contact with an unacknowledged alarm on the item gives Unacknowledged.
CellAlarm CClockGridModel::AlarmOf(int row, int column) const
{
    const auto marks = m_rowAlarms.find(row);
    if (marks == m_rowAlarms.end())
        return CellAlarm::None;
    if (column < InventoryFieldCount)
        return marks->second.Clock;
    CellAlarm state = marks->second.Lost;
    if (const auto cell = marks->second.Cells.find(column); cell != marks->second.Cells.end())
        Raise(state, cell->second);
    return state;
}

void CClockGridModel::ShowReading(SiteReading reading)
{
    m_reading = std::move(reading);
    m_silentSince.clear();
    m_firstFilled = 1;
    m_lastFilled = 0;
    AnnounceRows(0, rowCount() - 1);
}

void CClockGridModel::FillClock(size_t clock, ClockReading found)
{
    if (clock >= m_reading.Clocks.size())
        return;
    m_reading.Clocks[clock] = std::move(found);
    if (clock < m_silentSince.size())
        m_silentSince[clock].reset();
    const int row = static_cast<int>(clock);
    if (m_firstFilled > m_lastFilled) {
        m_firstFilled = row;
        m_lastFilled = row;
    } else {
        m_firstFilled = std::min(m_firstFilled, row);
        m_lastFilled = std::max(m_lastFilled, row);
    }
}

void CClockGridModel::AnnounceFilled()
{
    if (m_firstFilled > m_lastFilled)
        return;
    AnnounceRows(m_firstFilled, m_lastFilled);
    m_firstFilled = 1;
    m_lastFilled = 0;
}

void CClockGridModel::AnnounceRows(int first, int last)
{
    // The value cells alone change; the inventory cells stay as they were.
    if (first > last || columnCount() <= InventoryFieldCount)
        return;
    emit dataChanged(index(first, InventoryFieldCount), index(last, columnCount() - 1), {Qt::DisplayRole});
}

int CClockGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_site->DeviceInventory.size());
}

int CClockGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.Headings.size());
}

QString CClockGridModel::ValueText(size_t clock, size_t item) const
{
    if (clock >= m_reading.Clocks.size())
        return QString();
    const std::optional<ClockReading> &found = m_reading.Clocks[clock];
    if (!found)
        return QString();
    if (!found->FailedItem)
        return item < found->Values.size() ? QString::fromStdString(found->Values[item]) : QString();
    const size_t failed = *found->FailedItem;
    if (item < failed)
        return item < found->Values.size() ? QString::fromStdString(found->Values[item]) : QString();
    if (item == failed)
        return QString::fromUtf8(UnknownValue);
    // A hidden item's cell is not seen, so the first shown value cell after it says "未知" as well.
    const std::vector<bool> &hidden = m_columns.Hidden;
    const auto column = [](size_t each) { return static_cast<size_t>(InventoryFieldCount) + each; };
    if (column(item) >= hidden.size() || !hidden[column(failed)] || hidden[column(item)])
        return QString();
    // With items 3 and 4 hidden and the failure at 3, item 5 passes this loop and shows the text;
    // item 6 meets the visible item 5 and stays blank.
    for (size_t between = failed + 1; between < item; ++between) {
        if (!hidden[column(between)])
            return QString();
    }
    return QString::fromUtf8(UnknownValue);
}

QVariant CClockGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const auto clock = static_cast<size_t>(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column < InventoryFieldCount)
            return QString::fromStdString(m_site->DeviceInventory[clock].*InventoryFields[column].Column);
        return ValueText(clock, static_cast<size_t>(column - InventoryFieldCount));
    case RowHasColoursRole:
        return true;
    case PaletteTextRole: {
        // Black and blue text by turns, light grey behind the inventory cells, light blue behind the values.
        const CellAlarm alarm = AlarmOf(index.row(), column);
        if (alarm == CellAlarm::None)
            return clock % 2 == 0 ? int(BLACK) : int(BLUE);
        if (column < InventoryFieldCount)
            return alarm == CellAlarm::Unacknowledged ? int(RED) : int(BROWN);
        return alarm == CellAlarm::Unacknowledged ? int(WHITE) : int(BLACK);
    }
    case PaletteBackRole: {
        const CellAlarm alarm = column < InventoryFieldCount ? CellAlarm::None : AlarmOf(index.row(), column);
        if (alarm == CellAlarm::None)
            return column < InventoryFieldCount ? int(LIGHTGRAY) : int(LIGHTBLUE);
        return alarm == CellAlarm::Unacknowledged ? int(RED) : int(YELLOW);
    }
    case CellAlarmRole:
        return int(AlarmOf(index.row(), column));
    case Qt::ToolTipRole: {
        const QString since = column < InventoryFieldCount ? QString() : SilentSinceText(clock);
        return since.isEmpty() ? QVariant() : QVariant(since);
    }
    default:
        return {};
    }
}

void CClockGridModel::ShowSilentSince(std::vector<std::optional<std::chrono::system_clock::time_point>> since)
{
    m_silentSince = std::move(since);
    m_silentSince.resize(m_reading.Clocks.size());
}

QString CClockGridModel::SilentSinceText(size_t clock) const
{
    if (clock >= m_silentSince.size() || !m_silentSince[clock] || clock >= m_reading.Clocks.size())
        return {};
    const std::optional<ClockReading> &found = m_reading.Clocks[clock];
    if (!found || found->FailedItem != size_t{0})
        return {};
    return QString::fromUtf8("%1（最后应答 %2）")
        .arg(QString::fromUtf8(UnknownValue),
             QString::fromStdString(FormatLocalTime(*m_silentSince[clock], "%m-%d %H:%M")));
}

QVariant CClockGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GridHeading(m_columns.Headings, section, orientation, role);
}
