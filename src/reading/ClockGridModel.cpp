#include "reading/ClockGridModel.h"

#include "controls/ColorListCtrl.h"
#include "controls/ColorRowModel.h"
#include "site/Site.h"

#include <algorithm>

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
    endResetModel();
}

void CClockGridModel::ShowReading(SiteReading reading)
{
    m_reading = std::move(reading);
    m_firstFilled = 1;
    m_lastFilled = 0;
    AnnounceRows(0, rowCount() - 1);
}

void CClockGridModel::FillClock(size_t clock, ClockReading found)
{
    if (clock >= m_reading.Clocks.size())
        return;
    m_reading.Clocks[clock] = std::move(found);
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
    case PaletteTextRole:
        // Black and blue text by turns, light grey behind the inventory cells, light blue behind the values.
        return clock % 2 == 0 ? int(BLACK) : int(BLUE);
    case PaletteBackRole:
        return column < InventoryFieldCount ? int(LIGHTGRAY) : int(LIGHTBLUE);
    default:
        return {};
    }
}

QVariant CClockGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GridHeading(m_columns.Headings, section, orientation, role);
}
