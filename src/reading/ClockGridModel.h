#pragma once

#include "site/Reading.h"
#include "reading/GridSetUp.h"
#include "watch/Alarm.h"

#include <QAbstractTableModel>

#include <chrono>
#include <cstddef>
#include <optional>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct Site;

// What the watch's active alarms make of a grid cell: a value cell whose item (or whose clock, for 失联)
// has an alarm, an inventory cell whose clock has one. Unacknowledged wins over acknowledged.
enum class CellAlarm : int {
    None = 0,
    Acknowledged = 1,
    Unacknowledged = 2,
};
// The model's role that gives a cell's CellAlarm as an int.
inline constexpr int CellAlarmRole = Qt::UserRole + 16;

// What the grid shows: one row per clock of a site, in inventory order, its seven inventory texts and
// then, per catalogue item, what the latest reading found of the clock, in the grid's colours. A reading
// fills a clock's cells once that clock is done; every clock is listed from the start. "未知" stands
// under the item at which a clock stopped answering, and, when that item's column is hidden, under the
// first shown item after it as well: a display copy only, the reading holds the failure once.
// While the fleet is watched, the cells of the active alarms are drawn in the alarm colours (white on red
// until acknowledged, black on yellow after) and their clocks' inventory texts in red (dark red once every
// alarm of the clock is acknowledged); without alarms every cell keeps the grid's own colours.
class CClockGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CClockGridModel(QObject *parent = nullptr);
    ~CClockGridModel() override;

    // Lists the site's clocks with nothing read (the columns follow its catalogue).
    void ShowSite(std::shared_ptr<const Site> site);
    const std::shared_ptr<const Site> &ShownSite() const { return m_site; }
    const GridColumns &Columns() const { return m_columns; }

    // What the shown reading found: what a record holds.
    const SiteReading &Reading() const { return m_reading; }
    // Shows this reading in place of the one shown (an empty one empties every value cell).
    void ShowReading(SiteReading reading);
    // Fills the clock's value cells with what the reading found. The views hear of the clocks filled
    // since the last call of AnnounceFilled, in one change.
    void FillClock(size_t clock, ClockReading found);
    void AnnounceFilled();
    // Marks the cells of these alarms (a clock is its IP text and 编号, an item its record column's name);
    // none takes every mark away. The marks follow the site shown: a reload keeps them on the same clocks.
    void ShowAlarms(std::vector<Alarm> active);
    const std::vector<Alarm> &Alarms() const { return m_alarms; }
    CellAlarm AlarmOf(int row, int column) const;
    // When each silent clock last answered (entry i for clock i, empty for one that answers or never has),
    // as the site's store knows it: the clock's value cells say so in a tooltip ("未知（最后应答 12-13
    // 08:30）"). A reading that fills a clock again takes its entry away until it has been recorded.
    void ShowSilentSince(std::vector<std::optional<std::chrono::system_clock::time_point>> since);
    QString SilentSinceText(size_t clock) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // One row's marks: its clock's, and its value cells' by column (every one for 失联).
    struct RowAlarms
    {
        CellAlarm Clock = CellAlarm::None;
        CellAlarm Lost = CellAlarm::None;
        std::unordered_map<int, CellAlarm> Cells;
    };

    QString ValueText(size_t clock, size_t item) const;
    void AnnounceRows(int first, int last);
    void MarkAlarms();

    std::shared_ptr<const Site> m_site;
    GridColumns m_columns;
    SiteReading m_reading;
    // The rows filled since the last announcement; first above last when none.
    int m_firstFilled = 1;
    int m_lastFilled = 0;
    std::vector<Alarm> m_alarms;
    std::unordered_map<int, RowAlarms> m_rowAlarms;
    std::vector<std::optional<std::chrono::system_clock::time_point>> m_silentSince;
};
