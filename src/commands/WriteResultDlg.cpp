/*
 * Shows failed writes in a seven-column table, one row each, and reads the table back as text.
 * SetResults replaces the whole content on each call, while Summary and Rows return what the
 * widgets hold, with no second copy kept. The header labels, the cells array and the tooltip's
 * column 6 rely on one column order and must change together.
 */
#include "commands/WriteResultDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

CWriteResultDlg::CWriteResultDlg(QWidget *parent)
    : QDialog(parent)
    , m_summary(new QLabel(this))
    , m_table(new QTableWidget(0, 7, this))
{
    setWindowTitle(QString::fromUtf8("发送结果"));
    setModal(false);
    m_table->setHorizontalHeaderLabels({QString::fromUtf8("IP地址"), QString::fromUtf8("编号"),
                                        QString::fromUtf8("位置"), QString::fromUtf8("项目"), QString::fromUtf8("对象"),
                                        QString::fromUtf8("值"), QString::fromUtf8("原因")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto *close = new QPushButton(QString::fromUtf8("关  闭"), this);
    // Closing only hides the window, as WA_DeleteOnClose is not set here; the same object can be
    // filled and shown again.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(820, 360);
}

void CWriteResultDlg::SetResults(const QString &summary, const std::vector<WriteFailure> &failures)
{
    m_summary->setText(summary);
    // Going from 5 failures to 2 deletes the last three rows with their items; the rows that stay
    // are overwritten below.
    m_table->setRowCount(static_cast<int>(failures.size()));
    for (int row = 0; row < static_cast<int>(failures.size()); ++row) {
        const WriteFailure &failure = failures[row];
        const WriteStep &step = failure.Step;
        const QString cells[] = {Text(step.Target.Address), Text(step.Target.Number), Text(step.Target.Location),
                                 Text(step.Item),           Text(step.Object),        Text(step.Value),
                                 Text(failure.Reason)};
        // The table owns each new item and deletes the one it replaces.
        for (int column = 0; column < 7; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
        // What snmpset said, as the site log keeps it.
        m_table->item(row, 6)->setToolTip(Text(failure.Detail));
    }
    // Comes after the filling, because the widths are taken from the cells' content.
    m_table->resizeColumnsToContents();
}

QString CWriteResultDlg::Summary() const
{
    return m_summary->text();
}

std::vector<QStringList> CWriteResultDlg::Rows() const
{
    std::vector<QStringList> rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QStringList cells;
        // item() returns null for a cell that was never set. SetResults fills all seven columns of
        // every row, which is what allows the unchecked access.
        for (int column = 0; column < m_table->columnCount(); ++column)
            cells << m_table->item(row, column)->text();
        rows.push_back(cells);
    }
    return rows;
}
