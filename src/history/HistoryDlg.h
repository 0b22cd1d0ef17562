#pragma once

#include "controls/UiHandOver.h"
#include "history/HistoryLoader.h"
#include "history/HistoryView.h"
#include "store/ClockHistory.h"

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

class CHistoryCharts;
class CHistoryTableModel;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QTableView;
struct Site;

// How long the last load took: the store's part and the view's (on the loader's thread), and showing it.
struct HistoryTimings
{
    std::chrono::microseconds Store{0};
    std::chrono::microseconds View{0};
    std::chrono::microseconds Show{0};
};

// The window "历史记录" of one clock: how it answered, its numeric items and its 时差 over the chosen range
// ("1 天", "7 天", "30 天", "全部"), and its value changes and alarms in a table, newest first. It reads
// the site's store through a connection of its own, opened read-only on its own thread, and follows new
// readings: Refresh looks for one (the console calls it after recording a reading, and the window itself
// every few seconds, for readings that another program records). Not modal.
class CHistoryDlg : public QDialog
{
    Q_OBJECT

public:
    CHistoryDlg(std::shared_ptr<const Site> site, size_t clockIndex, std::string storePath,
                HistoryRange range = DefaultHistoryRange, QWidget *parent = nullptr);
    ~CHistoryDlg() override;

    const ClockIdentity &Clock() const { return m_clock; }
    HistoryRange Range() const { return m_range; }
    // Another range: loaded at once.
    void SetRange(HistoryRange range);
    // The site whose catalogue the window follows from its next load on (after a reload of the workbooks).
    void SetSite(std::shared_ptr<const Site> site);

    // Whether a load is under way, and the last one's outcome.
    bool IsLoading() const { return m_loading; }
    const HistoryView &View() const { return m_view; }
    const HistoryTimings &LastTimings() const { return m_timings; }
    // What stands above the charts: the readings in the range, or why there is nothing to show.
    QString StatusText() const;

    CHistoryCharts &Charts() const { return *m_charts; }
    CHistoryTableModel &Model() const { return *m_model; }
    QTableView &Table() const { return *m_table; }
    QAbstractButton &RangeButton(HistoryRange range) const;

    // How often the window looks for new readings of its own (5 s at first); zero: never.
    void LookForReadingsEvery(std::chrono::milliseconds interval);
    static constexpr std::chrono::milliseconds LookForReadingsInterval{5000};

public slots:
    // Loads again when the store has a reading that the window does not show yet.
    void Refresh();

signals:
    // A load has been shown (or its failure).
    void Loaded();

private:
    void Request(bool always);
    void ShowLoad(HistoryLoad &&load);

    std::shared_ptr<const Site> m_site;
    ClockIdentity m_clock;
    HistoryRange m_range = HistoryRange::Week;
    bool m_loading = false;
    HistoryView m_view;
    HistoryTimings m_timings;
    CHistoryCharts *m_charts = nullptr;
    CHistoryTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_status = nullptr;
    QButtonGroup *m_ranges = nullptr;
    QTimer m_lookForReadings;
    // The loader goes first, so that nothing it delivers comes after the hand-over has gone.
    CUiHandOver m_handOver;
    std::unique_ptr<CHistoryLoader> m_loader;
};
