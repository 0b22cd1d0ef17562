#pragma once

#include "history/HistoryView.h"

#include <QWidget>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QAreaSeries;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QVBoxLayout;
class QValueAxis;

// The charts of a clock's window, one above the other on one time axis: how the clock answered (a band of
// 应答 / 部分未知 / 无应答), the 时差 of each item with a 时差 rule in seconds, and a step line of each
// numeric item, each on a chart of its own so that every one keeps a scale of its own. A new view
// updates the charts that stay and makes or drops the others.
class CHistoryCharts : public QWidget
{
    Q_OBJECT

public:
    enum class Kind {
        Offset,
        Plot,
    };

    explicit CHistoryCharts(QWidget *parent = nullptr);

    void ShowView(const HistoryView &view);

    QChart &AvailabilityChart() const;
    QAreaSeries &AvailabilitySeries(AnswerState state) const;
    // The chart and the line of an item, or nullptr when the view has none.
    QChart *ChartOf(Kind kind, const std::string &item) const;
    QLineSeries *LineOf(Kind kind, const std::string &item) const;
    // The charts below the band, top to bottom.
    std::vector<QChartView *> ItemViews() const;

private:
    struct ItemChart
    {
        QChartView *View = nullptr;
        QLineSeries *Line = nullptr;
        QDateTimeAxis *Time = nullptr;
        QValueAxis *Values = nullptr;
    };
    using Key = std::pair<Kind, std::string>;

    ItemChart MakeItemChart(const Key &key);
    void ShowTimeRange(QDateTimeAxis &axis, const HistoryView &view) const;

    QVBoxLayout *m_layout = nullptr;
    QChartView *m_availabilityView = nullptr;
    QDateTimeAxis *m_availabilityTime = nullptr;
    QAreaSeries *m_availability[3] = {};
    std::map<Key, ItemChart> m_items;
    std::vector<Key> m_order;
};
