#include "console/ClockAdminDlg.h"

#include "commands/AddressMenu.h"
#include "commands/CommandButtons.h"
#include "commands/SettingsPanel.h"
#include "commands/SnmpSetLauncher.h"
#include "console/MonitoringTables.h"
#include "console/Schedule.h"
#include "controls/ColorListCtrl.h"
#include "controls/IPAddressCtrl.h"
#include "controls/SegmentClock.h"
#include "controls/StatusLine.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "resources/DialogBuilder.h"
#include "resources/Icons.h"
#include "snmp/GridSetUp.h"
#include "snmp/PollWorker.h"
#include "workbook/RecordExport.h"
#include "workbook/WorkbookLoaders.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int GridId = 1000;
constexpr int ClockDisplayId = 1040;
constexpr int GridColumnCapacity = 20;

// The settings panel's fields and the button beside each that sends what it holds.
constexpr struct
{
    int Field;
    int SendButton;
} EnterSends[] = {
    {1021, 1020}, {1022, 1024}, {1023, 1024}, {1026, 1027},
    {1041, 1029}, {1042, 1031}, {1043, 1033}, {1037, 1034},
};

} // namespace

CClockAdminDlg::CClockAdminDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    m_controls = BuildDialog(*this, ConsoleDialogTemplate(), [this](const ControlTemplate &control, QWidget *parent) -> QWidget * {
        if (control.Id == GridId)
            return m_grid = new CColorListCtrl(GridColumnCapacity, parent);
        if (control.Id == ClockDisplayId)
            return m_clock = new CSegmentClock(parent);
        return nullptr;
    });
    // The cells are 46 pixels high; the resource's 13 dialog units would show only their top half.
    m_clock->resize(m_clock->width(), CSegmentClock::CellHeight);
    AddStatusLine();
    setWindowIcon(ConsoleIcon());
    ConnectControls();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CClockAdminDlg::OnTick);
    InstallLaunchFailureReport([this](const QString &text) { ShowStatus(text); });
}

CClockAdminDlg::~CClockAdminDlg()
{
    InstallLaunchFailureReport(nullptr);
    StopReading(*this);
    WaitForStoppedWorkers(std::chrono::steady_clock::now() + std::chrono::seconds(1));
}

void CClockAdminDlg::AddStatusLine()
{
    // Below everything the dialog resource places; the console grows by the line's height.
    m_statusLine = new CStatusLine(this);
    const int lineHeight = fontMetrics().height() + 8;
    m_statusLine->setGeometry(0, height(), width(), lineHeight);
    setFixedSize(width(), height() + lineHeight);
}

void CClockAdminDlg::ShowStatus(const QString &text)
{
    m_statusLine->ShowText(text);
}

void CClockAdminDlg::ConnectControls()
{
    const auto onClick = [this](int id, auto handler) {
        connect(qobject_cast<QAbstractButton *>(Control(id)), &QAbstractButton::clicked, this, handler);
    };
    onClick(1016, [this] { ReloadWorkbooks(); });
    onClick(1017, [this] { ToggleReading(*this); });
    onClick(1013, [this] { reject(); });
    onClick(1014, [this] { SaveRecords(*m_grid, this); });
    for (int entry = 0; entry < 10; ++entry)
        onClick(FirstCommandButton + entry, [this, entry] { SendCommandButton(*this, entry); });
    onClick(1020, [this] { SendBrightnessLevel(*this); });
    onClick(1024, [this] { SendLayoutAdjustment(*this); });
    onClick(1027, [this] { SendSyncPeriod(*this); });
    onClick(1029, [this] { SendMainServerAddress(*this); });
    onClick(1031, [this] { SendBackupServerAddress(*this); });
    onClick(1033, [this] { SendUpgradeServerAddress(*this); });
    onClick(1034, [this] { SendCountdown(*this); });
    onClick(1035, [this] { ToggleSameDay(*this); });
    m_grid->SetContextMenuHandler([this](const QPoint &position) { ShowAddressMenu(*this, position); });
    // 1011 "排表下行" and 1015 "隐  藏" have no handler: clicking them does nothing.
}

int CClockAdminDlg::DoModal()
{
    OnInitDialog();
    if (m_closeRequested) {
        done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return exec();
}

bool CClockAdminDlg::OnInitDialog()
{
    ShowFields();
    setWindowIcon(ConsoleIcon());
    ResetConsole();

    // Every loader runs, whatever the ones before it returned, so that each shows its own failure.
    const int results[] = {LoadSchedule(), LoadDeviceInventory(), LoadColumnCatalogue(), LoadCommandButtons(*this)};
    for (const int result : results)
        if (result == 0)
            m_closeRequested = true;

    SetUpGrid(*m_grid);
    m_timer.start();
    return true;
}

void CClockAdminDlg::ResetConsole()
{
    m_grid->SelectedRow = 10000;
    m_fields.AutoSave = false;
    m_fields.AllDevices = false;
    ShowFields();
    m_grid->DeleteAllRows();
    ResetMonitoringTables();
}

void CClockAdminDlg::ReloadWorkbooks()
{
    // A reading would otherwise go on with tables that change under it.
    StopReading(*this);
    // The workbook reader forks: a worker still inside a library call at that moment (iconv holds a
    // process-wide lock) would leave the forked reader blocked on that lock for good.
    WaitForStoppedWorkers(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    ResetConsole();
    LoadSchedule();
    LoadDeviceInventory();
    LoadColumnCatalogue();
    LoadCommandButtons(*this);
}

void CClockAdminDlg::OnTick()
{
    ReadFieldsQuietly();
    const Clock::TimePoint now = Clock::Current().Now();
    m_clock->SetText(QString::fromStdString(FormatLocalTime(now, "%H.%M.%S")));
    std::vector<int64_t> times;
    if (m_fields.AutoSave) {
        for (int row = 0; row < ScheduleTable.Count; ++row)
            times.push_back(ScheduleSecondsOfDay(ScheduleTable.TimeText[row]));
    }
    if (!m_scheduleTrigger.Tick(now, times))
        return;
    ToggleReading(*this);
    // Shown either way, so that a failure does not stay on the line after the next save succeeded.
    ShowStatus(QString::fromStdString(AutoSaveRecords(*m_grid).Message));
}

void CClockAdminDlg::done(int result)
{
    StopReading(*this);
    WaitForStoppedWorkers(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    m_timer.stop();
    QDialog::done(result);
}

void CClockAdminDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    // The dialog's own handling would press the default button "新  建", which empties the grid.
    if (QAbstractButton *send = SendButtonOfFocusedField())
        send->click();
    event->accept();
}

QAbstractButton *CClockAdminDlg::SendButtonOfFocusedField() const
{
    QWidget *focus = QApplication::focusWidget();
    for (const auto &[field, sendButton] : EnterSends) {
        QWidget *control = Control(field);
        if (focus && (focus == control || control->isAncestorOf(focus)))
            return qobject_cast<QAbstractButton *>(Control(sendButton));
    }
    return nullptr;
}

void CClockAdminDlg::ShowFields()
{
    qobject_cast<QCheckBox *>(Control(1018))->setChecked(m_fields.AutoSave);
    qobject_cast<QCheckBox *>(Control(1019))->setChecked(m_fields.AllDevices);
    for (const NumberFieldRule &rule : NumberFieldRules)
        qobject_cast<QLineEdit *>(Control(rule.ControlId))->setText(QString::number(m_fields.*rule.Field));
    qobject_cast<QCheckBox *>(Control(1035))->setChecked(m_fields.SameDay);
    qobject_cast<QLineEdit *>(Control(1037))->setText(m_fields.CountdownText);
}

bool CClockAdminDlg::ReadNumberEdit(const NumberFieldRule &rule, bool withMessages)
{
    auto *edit = qobject_cast<QLineEdit *>(Control(rule.ControlId));
    uint32_t value = m_fields.*rule.Field;
    const NumberCheck check = ParseNumberField(edit->text(), rule.Minimum, rule.Maximum, value);
    if (check == NumberCheck::Valid) {
        m_fields.*rule.Field = value;
        return true;
    }
    if (!withMessages)
        return false;
    if (check == NumberCheck::OutOfRange)
        m_fields.*rule.Field = value; // the exchange keeps an out-of-range number
    MessageBox::Show(check == NumberCheck::OutOfRange ? RangeMessage(rule.Minimum, rule.Maximum) : NumberMessage());
    edit->setFocus();
    edit->selectAll();
    return false;
}

int CClockAdminDlg::ReadFields()
{
    m_fields.AutoSave = IsChecked(1018);
    m_fields.AllDevices = IsChecked(1019);
    for (const NumberFieldRule &rule : NumberFieldRules)
        if (!ReadNumberEdit(rule, true))
            return rule.ControlId;
    m_fields.SameDay = IsChecked(1035);
    m_fields.CountdownText = ControlText(1037);
    return 0;
}

void CClockAdminDlg::ReadFieldsQuietly()
{
    m_fields.AutoSave = IsChecked(1018);
    m_fields.AllDevices = IsChecked(1019);
    for (const NumberFieldRule &rule : NumberFieldRules)
        ReadNumberEdit(rule, false);
    m_fields.SameDay = IsChecked(1035);
    m_fields.CountdownText = ControlText(1037);
}

bool CClockAdminDlg::ReadNumberField(int controlId)
{
    const NumberFieldRule *rule = FindNumberFieldRule(controlId);
    return rule && ReadNumberEdit(*rule, true);
}

void CClockAdminDlg::SetReadButtonCaption(const QString &caption)
{
    SetControlText(1017, caption);
}

void CClockAdminDlg::SetButtonCaption(int id, const std::string &caption)
{
    SetControlText(id, QString::fromStdString(caption));
}

void CClockAdminDlg::DisableButton(int id)
{
    if (QWidget *button = Control(id))
        button->setEnabled(false);
}

CIPAddressCtrl &CClockAdminDlg::AddressControl(int controlId)
{
    return *qobject_cast<CIPAddressCtrl *>(Control(controlId));
}

QString CClockAdminDlg::ControlText(int controlId) const
{
    QWidget *control = Control(controlId);
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    return {};
}

bool CClockAdminDlg::IsChecked(int controlId) const
{
    auto *box = qobject_cast<QAbstractButton *>(Control(controlId));
    return box && box->isChecked();
}

void CClockAdminDlg::SetControlText(int controlId, const QString &text)
{
    QWidget *control = Control(controlId);
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
}
