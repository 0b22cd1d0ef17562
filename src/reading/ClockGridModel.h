#pragma once

#include "site/Reading.h"
#include "reading/GridSetUp.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <memory>

struct Site;

// What the grid shows: one row per clock of a site, in inventory order, its seven inventory texts and
// then, per catalogue item, what the latest reading found of the clock, in the grid's colours. A reading
// fills a clock's cells once that clock is done; every clock is listed from the start. "未知" stands
// under the item at which a clock stopped answering, and, when that item's column is hidden, under the
// first shown item after it as well: a display copy only, the reading holds the failure once.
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

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString ValueText(size_t clock, size_t item) const;
    void AnnounceRows(int first, int last);

    std::shared_ptr<const Site> m_site;
    GridColumns m_columns;
    SiteReading m_reading;
    // The rows filled since the last announcement; first above last when none.
    int m_firstFilled = 1;
    int m_lastFilled = 0;
};
