/*
 * Turns a HistoryView into stacked charts: the constructor builds the answer band once, and
 * ShowView then refills the band and matches the item charts to the view. m_items keeps each item
 * chart under its kind and item name, so a chart lives on while its item stays; m_order keeps the
 * order on the screen. The layout holds the band first and a stretch last, and ShowView counts on
 * both. Deleting a view deletes its chart, line and axes too.
 */
#include "history/HistoryCharts.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int BandHeight = 110;
constexpr int ItemChartHeight = 140;
// Every chart's plot area keeps these rooms around it, so that the charts share one time axis on the
// screen: the values' labels at the left, the title above, the times below.
constexpr int LeftRoom = 64, RightRoom = 56, TopRoom = 30, BottomRoom = 26;

// A chart view whose chart's plot area keeps the rooms.
class AlignedChartView : public QChartView
{
public:
    using QChartView::QChartView;

protected:
    // The base class first fits the chart to the view, so the size read next is the new one. A
    // view 1000 wide and 140 high gets a plot from x 64 to 944 and y 30 to 114. Below 121 pixels
    // of width the right edge stays at 65, so the plot keeps a positive width.
    void resizeEvent(QResizeEvent *event) override
    {
        QChartView::resizeEvent(event);
        const QSizeF size = chart()->size();
        chart()->setPlotArea(QRectF(QPointF(LeftRoom, TopRoom),
                                    QPointF(std::max<qreal>(size.width() - RightRoom, LeftRoom + 1),
                                            std::max<qreal>(size.height() - BottomRoom, TopRoom + 1))));
    }
};

struct BandLook
{
    AnswerState State;
    QColor Colour;
};
// A state's place here is also its index in m_availability, so both must keep the same length.
// BandIndex gives 0 for a state missing here, which is still a valid index.
const BandLook BandLooks[3] = {
    {AnswerState::Answering, QColor(0, 160, 60)},
    {AnswerState::Partial, QColor(230, 160, 0)},
    {AnswerState::Silent, QColor(204, 0, 0)},
};

int BandIndex(AnswerState state)
{
    for (int i = 0; i < 3; ++i)
        if (BandLooks[i].State == state)
            return i;
    return 0;
}

QChart *PlainChart()
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 2, 4, 2));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    return chart;
}

QChartView *ViewOf(QChart *chart, int height, QWidget *parent)
{
    auto *view = new AlignedChartView(chart, parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setMinimumHeight(height);
    view->setMaximumHeight(height);
    return view;
}

QDateTimeAxis *TimeAxis(QChart &chart)
{
    auto *axis = new QDateTimeAxis;
    axis->setTickCount(7);
    chart.addAxis(axis, Qt::AlignBottom);
    return axis;
}

QList<QPointF> PointsOf(const std::vector<PlotPoint> &points)
{
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const PlotPoint &point : points)
        list.append(QPointF(point.X, point.Y));
    return list;
}

// The band of one answer state: 1 over its spans, 0 elsewhere.
QList<QPointF> BandPoints(const std::vector<AvailabilitySpan> &spans, AnswerState state)
{
    QList<QPointF> points;
    for (const AvailabilitySpan &span : spans) {
        if (span.State != state)
            continue;
        // A span from 100 to 200 gives (100,0), (100,1), (200,1), (200,0). Going back to 0 makes
        // the link to the next span run along the bottom, so gaps stay unfilled. The spans must
        // come in time order, or the outline would run backwards.
        const double from = AxisX(span.From), to = AxisX(span.To);
        points << QPointF(from, 0) << QPointF(from, 1) << QPointF(to, 1) << QPointF(to, 0);
    }
    return points;
}

struct ValueScale
{
    double Low = 0;
    double High = 1;
    int Ticks = 2;
};

// A scale of round steps (1, 2 or 5 times a power of ten) around the values, at most five of them, so that
// the labels keep apart on a low chart; a line of one value gets a step either side.
ValueScale ScaleOf(const std::vector<PlotPoint> &points)
{
    if (points.empty())
        return {};
    double low = points.front().Y, high = low;
    for (const PlotPoint &point : points) {
        low = std::min(low, point.Y);
        high = std::max(high, point.Y);
    }
    const double span = high - low;
    // With a step of at least a quarter of the span, the values cover at most four steps, and
    // rounding outwards adds at most one. Equal values use a tenth of their size, at least 1,
    // because log10 of 0 is not finite.
    const double rough = span > 0 ? span / 4 : std::max(std::abs(low) / 10, 1.0);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Stays when even 5 times the power is too small: a rough step of 7 has power 1 and ends at
    // 10. Values from 3 to 47 have a rough step of 11 and power 10, so factor 2 gives step 20.
    double step = power * 10;
    for (const double factor : {1.0, 2.0, 5.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    ValueScale scale;
    // Outwards to multiples of the step: 3 to 47 with step 20 becomes 0 to 60, with four ticks.
    scale.Low = std::floor(low / step) * step;
    scale.High = std::ceil(high / step) * step;
    // A single value on a multiple of the step leaves both ends equal: 50 has step 5 and is
    // widened to 45 to 55. Comparing with half a step allows for rounding errors.
    if (scale.High - scale.Low < step / 2) {
        scale.Low -= step;
        scale.High += step;
    }
    // Rounded, because the division may come out just under a whole number; one tick more than
    // steps.
    scale.Ticks = static_cast<int>(std::lround((scale.High - scale.Low) / step)) + 1;
    return scale;
}

} // namespace

CHistoryCharts::CHistoryCharts(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    QChart *chart = PlainChart();
    // The band's key in its title (a legend would take room from the time axis).
    QString title = QString::fromUtf8("应答情况");
    for (const BandLook &look : BandLooks)
        title += QStringLiteral("&nbsp;&nbsp;&nbsp;<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
                     .arg(look.Colour.name(), QString::fromUtf8(AnswerCaption(look.State)));
    chart->setTitle(title);
    chart->legend()->hide();
    m_availabilityTime = TimeAxis(*chart);
    auto *hidden = new QValueAxis;
    hidden->setRange(0, 1);
    hidden->setVisible(false);
    chart->addAxis(hidden, Qt::AlignLeft);
    for (int i = 0; i < 3; ++i) {
        auto *series = new QAreaSeries(new QLineSeries);
        series->setName(QString::fromUtf8(AnswerCaption(BandLooks[i].State)));
        series->setColor(BandLooks[i].Colour);
        series->setBorderColor(BandLooks[i].Colour);
        // A series must be in the chart before it can be attached to the chart's axes.
        chart->addSeries(series);
        series->attachAxis(m_availabilityTime);
        series->attachAxis(hidden);
        m_availability[i] = series;
    }
    m_availabilityView = ViewOf(chart, BandHeight, this);
    m_layout->addWidget(m_availabilityView);
    m_layout->addStretch(1);
}

QChart &CHistoryCharts::AvailabilityChart() const
{
    return *m_availabilityView->chart();
}

QAreaSeries &CHistoryCharts::AvailabilitySeries(AnswerState state) const
{
    return *m_availability[BandIndex(state)];
}

QChart *CHistoryCharts::ChartOf(Kind kind, const std::string &item) const
{
    const auto found = m_items.find({kind, item});
    return found == m_items.end() ? nullptr : found->second.View->chart();
}

QLineSeries *CHistoryCharts::LineOf(Kind kind, const std::string &item) const
{
    const auto found = m_items.find({kind, item});
    return found == m_items.end() ? nullptr : found->second.Line;
}

std::vector<QChartView *> CHistoryCharts::ItemViews() const
{
    std::vector<QChartView *> views;
    for (const Key &key : m_order)
        views.push_back(m_items.at(key).View);
    return views;
}

// Builds the chart without data; ShowView sets its ranges and points, as for a chart that stays.
// An item can have an offset chart and a plot chart at once, told apart by key, title and line
// colour.
CHistoryCharts::ItemChart CHistoryCharts::MakeItemChart(const Key &key)
{
    ItemChart made;
    QChart *chart = PlainChart();
    const QString item = QString::fromStdString(key.second);
    chart->setTitle(key.first == Kind::Offset ? QString::fromUtf8("%1 时差（秒）").arg(item) : item);
    chart->legend()->hide();
    made.Time = TimeAxis(*chart);
    made.Values = new QValueAxis;
    made.Values->setLabelFormat(QStringLiteral("%.6g"));
    chart->addAxis(made.Values, Qt::AlignLeft);
    made.Line = new QLineSeries;
    made.Line->setName(item);
    QPen pen(key.first == Kind::Offset ? QColor(120, 40, 160) : QColor(20, 90, 180));
    pen.setWidth(2);
    made.Line->setPen(pen);
    chart->addSeries(made.Line);
    made.Line->attachAxis(made.Time);
    made.Line->attachAxis(made.Values);
    made.View = ViewOf(chart, ItemChartHeight, this);
    return made;
}

void CHistoryCharts::ShowTimeRange(QDateTimeAxis &axis, const HistoryView &view) const
{
    const auto x = [](std::chrono::system_clock::time_point moment) {
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
    };
    const QDateTime from = x(view.From);
    QDateTime to = x(view.To);
    // The axis needs some length: a view with equal ends, as the window gives after a failed load,
    // gets one minute.
    if (to <= from)
        to = from.addSecs(60);
    const qint64 span = from.secsTo(to);
    // Seven ticks make six intervals, so 7 days puts them 28 hours apart and the label needs both
    // date and time. Up to 2 days the time is enough, beyond 60 days the date.
    axis.setFormat(span <= 2 * 86400        ? QStringLiteral("HH:mm")
                       : span <= 60 * 86400 ? QStringLiteral("MM-dd HH:mm")
                                            : QStringLiteral("yyyy-MM-dd"));
    axis.setRange(from, to);
}

void CHistoryCharts::ShowView(const HistoryView &view)
{
    ShowTimeRange(*m_availabilityTime, view);
    for (const BandLook &look : BandLooks) {
        const QList<QPointF> points = BandPoints(view.Availability, look.State);
        QAreaSeries &band = *m_availability[BandIndex(look.State)];
        band.upperSeries()->replace(points);
        // An empty area would still draw its edge at the axis's start.
        band.setVisible(!points.isEmpty());
    }

    // The pointers lead into view and serve just this call. Offsets come before plots, and this
    // order becomes the order on the screen.
    std::vector<std::pair<Key, const ItemPlot *>> wanted;
    for (const ItemPlot &plot : view.Offsets)
        wanted.push_back({{Kind::Offset, plot.Item}, &plot});
    for (const ItemPlot &plot : view.Plots)
        wanted.push_back({{Kind::Plot, plot.Item}, &plot});
    for (auto entry = m_items.begin(); entry != m_items.end();) {
        const bool stays = std::any_of(wanted.begin(), wanted.end(),
                                       [&](const auto &each) { return each.first == entry->first; });
        if (stays) {
            ++entry;
            continue;
        }
        // A deleted widget takes itself out of the layout. erase returns the next entry, since the
        // iterator to this one is no longer valid.
        delete entry->second.View;
        entry = m_items.erase(entry);
    }
    // takeAt hands over the layout's item, not the widget, so deleting it leaves the chart alive
    // to be inserted again below.
    m_order.clear();
    // The charts in the view's order, under the band and above the stretch.
    while (m_layout->count() > 2)
        delete m_layout->takeAt(1);
    for (const auto &[key, plot] : wanted) {
        auto found = m_items.find(key);
        if (found == m_items.end())
            found = m_items.emplace(key, MakeItemChart(key)).first;
        ItemChart &chart = found->second;
        ShowTimeRange(*chart.Time, view);
        const ValueScale scale = ScaleOf(plot->Points);
        chart.Values->setRange(scale.Low, scale.High);
        chart.Values->setTickCount(scale.Ticks);
        chart.Line->replace(PointsOf(plot->Points));
        // Just above the stretch: with the band and the stretch alone, the first chart goes to
        // index 1, the next to 2.
        m_layout->insertWidget(m_layout->count() - 1, chart.View);
        m_order.push_back(key);
    }
}
