/*
 * Shows the stored history of one clock and keeps it current. Opening the window, choosing a
 * range, the timer and Refresh all end in Request, which gives the loader the site, the clock, the
 * range and the present time. The answer arrives on the loader's thread, crosses to the
 * user-interface thread through m_handOver, and ShowLoad then fills the status text, the charts
 * and the table.
 */
#include "history/HistoryDlg.h"

#include "history/HistoryCharts.h"
#include "history/HistoryTableModel.h"
#include "platform/Clock.h"
#include "site/Site.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

const char *RangeCaption(HistoryRange range)
{
    for (const HistoryRangeChoice &choice : HistoryRanges)
        if (choice.Range == range)
            return choice.Caption;
    return "";
}

} // namespace

CHistoryDlg::CHistoryDlg(std::shared_ptr<const Site> site, size_t clockIndex, std::string storePath, HistoryRange range,
                         QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)
    , m_site(std::move(site))
    , m_range(range)
    , m_charts(new CHistoryCharts)
    , m_model(new CHistoryTableModel(this))
    , m_table(new QTableView(this))
    , m_status(new QLabel(this))
    , m_ranges(new QButtonGroup(this))
{
    // clockIndex must be valid in this site and is used just here. m_clock keeps the address text
    // and the number, so later requests name the clock by these even when SetSite brings a site in
    // another order.
    const InventoryClock &clock = m_site->DeviceInventory.at(clockIndex);
    m_clock = {clock.IpText, clock.Number};
    // "历史记录：编号 1201，10.1.0.12，一号楼大厅", leaving out what the inventory leaves empty.
    QStringList names;
    if (!clock.Number.empty())
        names << QString::fromUtf8("编号 ") + Text(clock.Number);
    for (const std::string *text : {&clock.IpText, &clock.Location})
        if (!text->empty())
            names << Text(*text);
    setWindowTitle(QString::fromUtf8("历史记录：") + names.join(QString::fromUtf8("，")));
    setModal(false);

    auto *top = new QHBoxLayout;
    auto *rangeLabel = new QLabel(QString::fromUtf8("范围"), this);
    top->addWidget(rangeLabel);
    for (const HistoryRangeChoice &choice : HistoryRanges) {
        auto *button = new QPushButton(QString::fromUtf8(choice.Caption), this);
        button->setCheckable(true);
        button->setAutoDefault(false);
        // The range's value is the button's id; SetRange, RangeButton and the click handler rely
        // on that.
        m_ranges->addButton(button, static_cast<int>(choice.Range));
        top->addWidget(button);
    }
    m_ranges->button(static_cast<int>(m_range))->setChecked(true);
    top->addSpacing(16);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_status, 1);

    auto *scroll = new QScrollArea(this);
    // The scroll area takes ownership of the charts, which were made without a parent.
    scroll->setWidget(m_charts);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Widths from the font, not from the rows: a long history would take long to measure.
    const QFontMetrics metrics = m_table->fontMetrics();
    m_table->setColumnWidth(CHistoryTableModel::TimeColumn, metrics.horizontalAdvance("2026-03-04 05:06:07") + 16);
    m_table->setColumnWidth(CHistoryTableModel::ItemColumn, metrics.horizontalAdvance(QString(8, QChar(0x6587))) + 16);
    m_table->setColumnWidth(CHistoryTableModel::ValueColumn, metrics.horizontalAdvance("2026-03-04 05:06:07") + 16);
    m_table->setColumnWidth(CHistoryTableModel::EventColumn,
                            metrics.horizontalAdvance(QString::fromUtf8("告警 #00000")) + 16);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(scroll);
    splitter->addWidget(m_table);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({460, 230});

    auto *close = new QPushButton(QString::fromUtf8("关  闭"), this);
    close->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(1000, 760);

    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // idClicked comes from clicks, not from setChecked, so SetRange can check the button without
    // being called again.
    connect(m_ranges, &QButtonGroup::idClicked, this, [this](int id) { SetRange(static_cast<HistoryRange>(id)); });
    connect(&m_lookForReadings, &QTimer::timeout, this, &CHistoryDlg::Refresh);
    LookForReadingsEvery(LookForReadingsInterval);

    // Made last, when all that ShowLoad touches exists. The callback runs on the loader's thread,
    // so it just posts. The load travels in a shared_ptr because std::function needs a callable
    // that can be copied.
    m_loader = std::make_unique<CHistoryLoader>(std::move(storePath), [this](HistoryLoad &&load) {
        auto shared = std::make_shared<HistoryLoad>(std::move(load));
        m_handOver.Post([this, shared] { ShowLoad(std::move(*shared)); });
    });
    Request(true);
}

CHistoryDlg::~CHistoryDlg()
{
    // The callback posts through m_handOver, so the loader ends here, while all the members still
    // exist.
    m_loader.reset();
}

QAbstractButton &CHistoryDlg::RangeButton(HistoryRange range) const
{
    return *m_ranges->button(static_cast<int>(range));
}

void CHistoryDlg::SetRange(HistoryRange range)
{
    // Set before Request, which copies it. Choosing the same range again loads again.
    m_range = range;
    m_ranges->button(static_cast<int>(range))->setChecked(true);
    Request(true);
}

void CHistoryDlg::LookForReadingsEvery(std::chrono::milliseconds interval)
{
    // Stopping first makes a zero or negative interval leave the timer off.
    m_lookForReadings.stop();
    if (interval.count() > 0)
        m_lookForReadings.start(interval);
}

void CHistoryDlg::SetSite(std::shared_ptr<const Site> site)
{
    m_site = std::move(site);
}

void CHistoryDlg::Refresh()
{
    Request(false);
}

void CHistoryDlg::Request(bool always)
{
    // A quiet look (false) leaves the text and m_loading alone: it may find nothing new, and only
    // ShowLoad sets m_loading back.
    if (always) {
        m_loading = true;
        m_status->setText(QString::fromUtf8("正在读取历史数据…"));
    }
    // The time is taken anew for each request, so the range moves on with the clock. Before ::,
    // the name Clock does not mean the member function, as that lookup passes over functions.
    m_loader->Load({m_site, m_clock, m_range, Clock::Current().Now(), always});
}

QString CHistoryDlg::StatusText() const
{
    return m_status->text();
}

// When 7 days and then 30 days are clicked, the 7-day answer is dropped at once; m_loading and the
// waiting text stay until the 30-day answer comes.
void CHistoryDlg::ShowLoad(HistoryLoad &&load)
{
    // A range chosen since is on its way.
    if (load.Request.Range != m_range)
        return;
    const auto started = std::chrono::steady_clock::now();
    m_loading = false;
    if (!load.Succeeded) {
        m_status->setStyleSheet(QStringLiteral("color: rgb(204, 0, 0)"));
        m_status->setText(Text(load.Error));
        m_view = HistoryView{};
        // With equal ends CHistoryCharts shows a one-minute axis, and the empty view clears the
        // charts and the table below.
        m_view.From = m_view.To = load.Request.Now;
    } else {
        m_status->setStyleSheet(QString());
        m_view = std::move(load.View);
        // "7 天内值变化 35 次，告警 2 次；最近读取 2026-03-04 05:06:07", "共…" for all of it.
        const QString within = m_range == HistoryRange::All
            ? QString::fromUtf8("共")
            : QString::fromUtf8("%1内").arg(QString::fromUtf8(RangeCaption(m_range)));
        const auto count = [this](HistoryRow::Kind kind) {
            return std::count_if(m_view.Rows.begin(), m_view.Rows.end(),
                                 [kind](const HistoryRow &row) { return row.What == kind; });
        };
        // A clock without any reading in the store, one without a reading in the range, and one
        // with counts. In the second case 共 is left out for the whole history, as it belongs
        // before a count.
        if (!m_view.Known)
            m_status->setText(QString::fromUtf8("历史数据库中还没有这台时钟的读取记录"));
        else if (!m_view.LatestReading)
            m_status->setText((m_range == HistoryRange::All ? QString() : within) + QString::fromUtf8("没有读取"));
        else
            m_status->setText(within
                              + QString::fromUtf8("值变化 %1 次，告警 %2 次；最近读取 %3")
                                    .arg(count(HistoryRow::Kind::Value))
                                    .arg(count(HistoryRow::Kind::AlarmRaised))
                                    .arg(Text(FormatLocalTime(*m_view.LatestReading, "%Y-%m-%d %H:%M:%S"))));
    }
    m_charts->ShowView(m_view);
    m_model->ShowRows(m_view.Rows);
    // The last figure covers filling the widgets, not their painting, which comes later from the
    // event loop.
    m_timings = {load.LoadTime, load.BuildTime,
                 std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)};
    // Last, so that a receiver finds the view, the timings and IsLoading up to date.
    emit Loaded();
}
