/*
 * Lists the active alarms and turns clicks into signals, without changing an alarm itself.
 * ShowAlarms brings the data in and replaces the model's whole list; the buttons send out the
 * selected ids, or a request for all, together with the remark. The result becomes visible only
 * when ShowAlarms is called again. Which buttons are enabled follows from the list, the selection
 * and m_watching, so UpdateButtons runs after a change to any of them.
 */
#include "watching/AlarmDlg.h"

#include "watching/AlarmTableModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

CAlarmDlg::CAlarmDlg(QWidget *parent)
    : QDialog(parent)
    , m_model(new CAlarmTableModel(this))
    , m_table(new QTableView(this))
    , m_remark(new QLineEdit(this))
    , m_acknowledge(new QPushButton(QString::fromUtf8("确认"), this))
    , m_acknowledgeAll(new QPushButton(QString::fromUtf8("全部确认"), this))
{
    setWindowTitle(QString::fromUtf8("告警"));
    setModal(false);
    // Has to come before the connection to selectionModel() below, because setModel gives the view
    // a new selection model.
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_remark->setPlaceholderText(QString::fromUtf8("可以不填"));
    m_remark->setMaxLength(200);
    // Enter after the remark acknowledges the selected alarms.
    m_acknowledge->setDefault(true);
    auto *close = new QPushButton(QString::fromUtf8("关  闭"), this);
    // Push buttons in a dialog are auto-default and would take over Enter while they have the
    // focus. Switching that off here and for the next button leaves Enter to the default one.
    close->setAutoDefault(false);
    m_acknowledgeAll->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    auto *remarkLabel = new QLabel(QString::fromUtf8("备注"), this);
    remarkLabel->setBuddy(m_remark);
    buttons->addWidget(remarkLabel);
    buttons->addWidget(m_remark, 1);
    buttons->addWidget(m_acknowledge);
    buttons->addWidget(m_acknowledgeAll);
    buttons->addSpacing(24);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(1000, 320);

    connect(m_acknowledge, &QPushButton::clicked, this, &CAlarmDlg::AcknowledgeSelected);
    connect(m_acknowledgeAll, &QPushButton::clicked, this, &CAlarmDlg::AcknowledgeAll);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CAlarmDlg::UpdateButtons);
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // The table shows the model directly, with no sorting proxy between, so a view row is also
        // an index into Alarms().
        const Alarm &alarm = m_model->Alarms()[static_cast<size_t>(index.row())];
        emit ClockPicked(QString::fromStdString(alarm.ClockIp), QString::fromStdString(alarm.ClockNumber));
    });
    // m_watching is still false, so the buttons and the remark start disabled.
    UpdateButtons();
}

// The model's reset drops the selection and the current row. Both are saved as alarm ids, because
// rows shift when alarms come and go, and are put back by looking up the new rows. An alarm that
// has left the list simply drops out of the selection.
void CAlarmDlg::ShowAlarms(const std::vector<Alarm> &alarms, bool watching)
{
    const std::vector<int64_t> selected = SelectedAlarms();
    // 0 stands for no current alarm, which relies on no alarm having that id.
    const int64_t current = m_table->currentIndex().isValid()
        ? m_model->Alarms()[static_cast<size_t>(m_table->currentIndex().row())].Id
        : 0;
    m_watching = watching;
    m_model->ShowAlarms(alarms);
    QItemSelection kept;
    for (const int64_t id : selected) {
        const int row = m_model->RowOf(id);
        // Spans all columns, because selectedRows() reports only rows that are selected in full.
        if (row >= 0)
            kept.select(m_model->index(row, 0), m_model->index(row, CAlarmTableModel::ColumnCount - 1));
    }
    m_table->selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row alone and leaves the selection just restored.
    if (const int row = m_model->RowOf(current); row >= 0)
        m_table->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    m_table->resizeColumnsToContents();
    UpdateButtons();
}

std::vector<int64_t> CAlarmDlg::SelectedAlarms() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows() promises no order, so the rows are sorted to give the ids in list order.
    std::sort(rows.begin(), rows.end());
    std::vector<int64_t> ids;
    for (const int row : rows)
        ids.push_back(m_model->Alarms()[static_cast<size_t>(row)].Id);
    return ids;
}

void CAlarmDlg::UpdateButtons()
{
    const std::vector<Alarm> &alarms = m_model->Alarms();
    const auto unacknowledged = [&](int64_t id) {
        const int row = m_model->RowOf(id);
        return row >= 0 && !alarms[static_cast<size_t>(row)].Acknowledged;
    };
    const std::vector<int64_t> selected = SelectedAlarms();
    m_acknowledge->setEnabled(m_watching && std::any_of(selected.begin(), selected.end(), unacknowledged));
    m_acknowledgeAll->setEnabled(m_watching && std::any_of(alarms.begin(), alarms.end(), [](const Alarm &alarm) {
                                     return !alarm.Acknowledged;
                                 }));
    m_remark->setEnabled(m_watching);
}

void CAlarmDlg::AcknowledgeSelected()
{
    std::vector<int64_t> ids = SelectedAlarms();
    // An alarm acknowledged already keeps its acknowledgement; asking again would only be refused.
    std::erase_if(ids, [this](int64_t id) {
        // The ids were read from this same model just above, so RowOf finds each of them and the
        // index cannot be -1.
        return m_model->Alarms()[static_cast<size_t>(m_model->RowOf(id))].Acknowledged.has_value();
    });
    if (ids.empty())
        return;
    // A directly connected slot runs inside the emit and may already refresh the list. The ids are
    // a copy, so that does not disturb them.
    emit AcknowledgeRequested(ids, m_remark->text());
    m_remark->clear();
}

void CAlarmDlg::AcknowledgeAll()
{
    emit AcknowledgeAllRequested(m_remark->text());
    // The remark belongs to one request; the next one starts with an empty field.
    m_remark->clear();
}
