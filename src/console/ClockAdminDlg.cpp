#include "console/ClockAdminDlg.h"

#include "commands/AddressMenu.h"
#include "commands/CommandButtons.h"
#include "commands/SettingsPanel.h"
#include "commands/WriteCommand.h"
#include "commands/WriteRunner.h"
#include "console/RecordSaving.h"
#include "site/Schedule.h"
#include "controls/ColorListCtrl.h"
#include "controls/IPAddressCtrl.h"
#include "controls/SegmentClock.h"
#include "controls/StatusLine.h"
#include "history/HistoryWindows.h"
#include "platform/Clock.h"
#include "controls/MessageBox.h"
#include "platform/Settings.h"
#include "platform/SiteLog.h"
#include "resources/ControlIds.h"
#include "resources/DialogBuilder.h"
#include "resources/DialogResources.h"
#include "resources/Icons.h"
#include "site/SiteLoader.h"
#include "reading/ClockGridModel.h"
#include "reading/GridSetUp.h"
#include "reading/ReadingController.h"
#include "recording/HistoryRecorder.h"
#include "site/RecordColumns.h"
#include "site/RecordExport.h"
#include "store/SiteStore.h"
#include "watch/AlarmCounts.h"
#include "watching/AlarmDlg.h"
#include "watching/ServiceViewer.h"
#include "watching/WatchController.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int GridColumnCapacity = 20;

// The settings panel's fields and the button beside each that sends what it holds.
constexpr struct
{
    int Field;
    int SendButton;
} EnterSends[] = {
    {BrightnessLevelEdit, BrightnessLevelButton}, {PositionEdit, LayoutButton},
    {BrightnessEdit, LayoutButton},               {SyncPeriodEdit, SyncPeriodButton},
    {MainServerAddress, MainServerButton},        {BackupServerAddress, BackupServerButton},
    {UpgradeServerAddress, UpgradeServerButton},  {CountdownEdit, CountdownButton},
};

bool IsCommandButton(int id)
{
    return id >= FirstCommandButton && id < FirstCommandButton + CommandButtonCount;
}

// The command buttons and the settings panel's send buttons.
bool IsWriteButton(int id)
{
    const auto sendsFromAField = [id](const auto &entry) { return entry.SendButton == id; };
    return IsCommandButton(id) || std::any_of(std::begin(EnterSends), std::end(EnterSends), sendsFromAField);
}

// The grid keeps at least this height when the console is made smaller than its resource, so that a
// 1366 x 768 screen shows every control.
constexpr int SmallestGridHeight = 120;

// A control's place in a console grown by growth from the resource's size: the grid takes the extra
// space, and the controls below it move down together, centred under it, as they stand to each other.
QRect PlaceOnConsole(const QRect &resourcePlace, const QRect &gridPlace, const QSize &growth)
{
    if (resourcePlace == gridPlace)
        return resourcePlace.adjusted(0, 0, growth.width(), growth.height());
    if (resourcePlace.top() >= gridPlace.bottom())
        return resourcePlace.translated(std::max(growth.width(), 0) / 2, growth.height());
    return resourcePlace;
}

} // namespace

CClockAdminDlg::CClockAdminDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinMaxButtonsHint)
{
    m_controls = BuildDialog(*this, ConsoleDialogTemplate(), [this](const ControlTemplate &control, QWidget *parent) -> QWidget * {
        if (control.Id == GridControl)
            return m_grid = new CColorListCtrl(GridColumnCapacity, parent);
        if (control.Id == ClockDisplay)
            return m_clock = new CSegmentClock(parent);
        return nullptr;
    });
    // The cells are 46 pixels high; the resource's 13 dialog units would show only their top half. The
    // control is as wide as the cells of its time text, so that its background stays off the group box's
    // border.
    m_clock->resize(CSegmentClock::WidthOf(8), CSegmentClock::CellHeight);
    AddStatusLine();
    MakeResizable();
    // Empty, with the default settings, until the console starts on its site folder.
    m_site = std::make_shared<Site>();
    m_reading = std::make_unique<CReadingController>(*this);
    m_writes = std::make_unique<CWriteRunner>(*this);
    m_watch = std::make_unique<CWatchController>(*this);
    m_viewer = std::make_unique<CServiceViewer>(*this);
    setWindowIcon(ConsoleIcon());
    ConnectControls();
    ConnectWatch();
    ConnectViewer();
    ConnectHistory();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CClockAdminDlg::OnTick);
}

CClockAdminDlg::~CClockAdminDlg()
{
    m_writes->Stop();
    // The watch goes before the reading whose readings it takes, and the reading before the grid it fills.
    // What it tells as it goes is for a console that is going too.
    disconnect(m_watch.get(), nullptr, this, nullptr);
    disconnect(m_viewer.get(), nullptr, this, nullptr);
    m_viewer.reset();
    m_watch.reset();
    m_reading.reset();
    // What has been handed to the store's thread is recorded before the console goes.
    if (m_history)
        disconnect(m_history.get(), nullptr, this, nullptr);
    m_history.reset();
}

void CClockAdminDlg::AddStatusLine()
{
    // Below everything the dialog resource places; the console grows by the line's height.
    m_statusLine = new CStatusLine(this);
    const int lineHeight = fontMetrics().height() + 8;
    m_statusLine->setGeometry(0, height(), width(), lineHeight);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(width(), height() + lineHeight);
}

void CClockAdminDlg::MakeResizable()
{
    m_resourceSize = size();
    for (QObject *child : children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && widget != m_statusLine && !widget->isWindow())
            m_resourcePlaces.emplace_back(widget, widget->geometry());
    const int shrink = std::max(m_grid->height() - SmallestGridHeight, 0);
    setMinimumSize(m_resourceSize.width(), m_resourceSize.height() - shrink);
    setSizeGripEnabled(true);
}

void CClockAdminDlg::FitToScreen(const QRect &available)
{
    // A screen lower than the resource (1366 x 768) gets a console that fits it, title bar included.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
    const QSize room = available.size() - QSize(0, titleBar);
    resize(std::clamp(m_resourceSize.width(), minimumWidth(), std::max(room.width(), minimumWidth())),
           std::clamp(m_resourceSize.height(), minimumHeight(), std::max(room.height(), minimumHeight())));
}

void CClockAdminDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayOutControls();
}

void CClockAdminDlg::LayOutControls()
{
    if (m_resourcePlaces.empty())
        return;
    RememberGridColumns();
    const QSize growth = size() - m_resourceSize;
    QRect gridPlace;
    for (const auto &[widget, place] : m_resourcePlaces)
        if (widget == m_grid)
            gridPlace = place;
    for (const auto &[widget, place] : m_resourcePlaces)
        widget->setGeometry(PlaceOnConsole(place, gridPlace, growth));
    const int lineHeight = m_statusLine->height();
    m_statusLine->setGeometry(0, height() - lineHeight, width(), lineHeight);
    ScaleGridColumns();
}

void CClockAdminDlg::RememberGridColumns()
{
    // New columns are taken at the grid's width of the moment; later sizes scale them from there.
    QHeaderView *header = m_grid->header();
    if (header->count() == static_cast<int>(m_baseColumnWidths.size()))
        return;
    m_baseColumnWidths.clear();
    for (int column = 0; column < header->count(); ++column)
        m_baseColumnWidths.push_back(header->sectionSize(column));
    m_baseGridWidth = m_grid->width();
}

void CClockAdminDlg::ScaleGridColumns()
{
    // The columns keep their shares of the grid's width.
    QHeaderView *header = m_grid->header();
    if (m_baseGridWidth <= 0 || header->count() != static_cast<int>(m_baseColumnWidths.size()))
        return;
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, m_baseColumnWidths[column] * m_grid->width() / m_baseGridWidth);
}

void CClockAdminDlg::ShowStatus(const QString &text)
{
    m_statusLine->ShowText(text);
}

void CClockAdminDlg::ConnectControls()
{
    // A press of the button whose write run goes on stops that run instead.
    const auto onClick = [this](int id, auto handler) {
        connect(qobject_cast<QAbstractButton *>(Control(id)), &QAbstractButton::clicked, this, [this, id, handler] {
            if (!m_writes->StopIfBusy(id))
                handler();
        });
    };
    onClick(ReloadButton, [this] { ReloadWorkbooks(); });
    onClick(ReadButton, [this] { ToggleReading(*this); });
    onClick(ExitButton, [this] { reject(); });
    onClick(SaveRecordsButton, [this] { SaveRecords(*m_site, m_reading->ShownReading(), this); });
    for (int entry = 0; entry < CommandButtonCount; ++entry)
        onClick(FirstCommandButton + entry, [this, entry] { SendCommandButton(*this, entry); });
    onClick(BrightnessLevelButton, [this] { SendBrightnessLevel(*this); });
    onClick(LayoutButton, [this] { SendLayoutAdjustment(*this); });
    onClick(SyncPeriodButton, [this] { SendSyncPeriod(*this); });
    onClick(MainServerButton, [this] { SendMainServerAddress(*this); });
    onClick(BackupServerButton, [this] { SendBackupServerAddress(*this); });
    onClick(UpgradeServerButton, [this] { SendUpgradeServerAddress(*this); });
    onClick(CountdownButton, [this] { SendCountdown(*this); });
    // Enter on a focused write button is a press by Enter, as in the button's field.
    for (auto control = m_controls.cbegin(); control != m_controls.cend(); ++control)
        if (IsWriteButton(control.key()))
            control.value()->installEventFilter(this);
    onClick(SameDayBox, [this] { ToggleSameDay(*this); });
    // A clock's history: "历史记录" in the grid's menu, or a double click on its row.
    const ShowClockHistory showHistory = [this](int clock) { OpenClockHistory(*this, m_site, clock, SiteStorePath()); };
    m_grid->SetContextMenuHandler([this, showHistory](const QPoint &position) {
        ShowAddressMenu(*this, position, showHistory);
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [showHistory](const QModelIndex &index) { showHistory(index.row()); });
    // ScheduleDownButton "排表下行" and HideButton "隐  藏" have no handler: clicking them does nothing.
}

void CClockAdminDlg::ConnectHistory()
{
    connect(m_reading.get(), &CReadingController::ReadingEnded, this, &CClockAdminDlg::RecordReading);
}

void CClockAdminDlg::RecordReading(const std::shared_ptr<const Site> &site, const SiteReading &reading,
                                   ReadingPurpose purpose, ReadingOutcome outcome,
                                   std::chrono::system_clock::time_point ended)
{
    if (!m_history) {
        // The store of the site folder the console works in, made by the first reading.
        m_history = std::make_unique<CHistoryRecorder>(SiteStorePath());
        connect(m_history.get(), &CHistoryRecorder::Recorded, this,
                [this](const std::shared_ptr<const Site> &recordedSite, const RecordedReading &recorded) {
                    if (recordedSite == m_site)
                        ClockModelOf(*m_grid).ShowSilentSince(recorded.SilentSince);
                    RefreshClockHistories(*this);
                });
        connect(m_history.get(), &CHistoryRecorder::Failed, this, [this](const QString &problem) {
            SiteLog::Write(problem.toStdString());
            m_statusLine->ShowText(problem, StatusKind::Notice, true);
        });
    }
    m_history->Record(site, reading, purpose, outcome, ended);
}

void CClockAdminDlg::ConnectWatch()
{
    connect(qobject_cast<QAbstractButton *>(Control(WatchBox)), &QAbstractButton::toggled, this,
            &CClockAdminDlg::ToggleWatching);
    Control(AlarmButton)->setEnabled(false);
    connect(qobject_cast<QAbstractButton *>(Control(AlarmButton)), &QAbstractButton::clicked, this,
            &CClockAdminDlg::OpenAlarmWindow);
    connect(m_statusLine, &CStatusLine::AlarmsActivated, this, &CClockAdminDlg::OpenAlarmWindow);
    connect(m_watch.get(), &CWatchController::Notice, this,
            [this](const QString &text, bool failure) { m_statusLine->ShowText(text, StatusKind::Watching, failure); });
    connect(m_watch.get(), &CWatchController::StartFailed, this, [this](const QString &reason) {
        UncheckWatchBox();
        m_viewer->Start();
        m_statusLine->ShowText(QString::fromUtf8("连续监视无法开始：") + reason, StatusKind::Watching, true);
    });
    connect(m_watch.get(), &CWatchController::AlarmsChanged, this, &CClockAdminDlg::ShowAlarmSummary);
    // The taskbar entry asks for the operator's attention until the console is looked at.
    connect(m_watch.get(), &CWatchController::AlarmsRaised, this, [this] { QApplication::alert(this); });
}

void CClockAdminDlg::OpenAlarmWindow()
{
    if (!m_alarmWindow) {
        m_alarmWindow = new CAlarmDlg(this);
        // While the service is viewed, its alarms are acknowledged by asking it.
        connect(m_alarmWindow, &CAlarmDlg::AcknowledgeRequested, this,
                [this](const std::vector<int64_t> &ids, const QString &remark) {
                    if (m_viewer->IsViewing())
                        m_viewer->Acknowledge(ids, remark);
                    else
                        m_watch->Acknowledge(ids, remark);
                });
        connect(m_alarmWindow, &CAlarmDlg::AcknowledgeAllRequested, this, [this](const QString &remark) {
            if (m_viewer->IsViewing())
                m_viewer->AcknowledgeAll(remark);
            else
                m_watch->AcknowledgeAll(remark);
        });
        connect(m_alarmWindow, &CAlarmDlg::ClockPicked, this, &CClockAdminDlg::PickClock);
        m_alarmWindow->ShowAlarms(ShownAlarms(), AlarmsAreShown());
    }
    m_alarmWindow->show();
    m_alarmWindow->raise();
    m_alarmWindow->activateWindow();
}

void CClockAdminDlg::PickClock(const QString &ip, const QString &number)
{
    // The grid's rows are the clocks of the site it shows.
    const std::vector<InventoryClock> &clocks = ClockModelOf(*m_grid).ShownSite()->DeviceInventory;
    const auto clock = std::find_if(clocks.begin(), clocks.end(), [&](const InventoryClock &each) {
        return QString::fromStdString(each.IpText) == ip && QString::fromStdString(each.Number) == number;
    });
    const int row = static_cast<int>(clock - clocks.begin());
    if (clock == clocks.end() || row >= m_grid->RowCount()) {
        ShowStatus(QString::fromUtf8("基表.xls 中已没有时钟 %1（编号 %2）").arg(ip, number));
        return;
    }
    m_grid->SelectedRow = row;
    m_grid->HighlightRow(row);
    m_grid->scrollTo(m_grid->model()->index(row, 0));
    activateWindow();
    m_grid->setFocus(Qt::OtherFocusReason);
}

const std::vector<Alarm> &CClockAdminDlg::ShownAlarms() const
{
    return m_viewer->IsViewing() ? m_viewer->ActiveAlarms() : m_watch->ActiveAlarms();
}

bool CClockAdminDlg::AlarmsAreShown() const
{
    return m_viewer->IsViewing() || m_watch->IsWatching();
}

void CClockAdminDlg::ConnectViewer()
{
    connect(m_viewer.get(), &CServiceViewer::ViewingChanged, this, [this](bool viewing) {
        Control(AlarmButton)->setEnabled(viewing || m_watch->IsWatching());
        // The console's own watch, started once the service had gone, marks its alarms again.
        if (!viewing && m_watch->IsWatching())
            ClockModelOf(*m_grid).ShowAlarms(m_watch->ActiveAlarms());
        ShowAlarmSummary();
    });
    connect(m_viewer.get(), &CServiceViewer::AlarmsChanged, this, &CClockAdminDlg::ShowAlarmSummary);
    // The service's reading is in the store: the history windows show it too.
    connect(m_viewer.get(), &CServiceViewer::ReadingShown, this, [this] { RefreshClockHistories(*this); });
    connect(m_viewer.get(), &CServiceViewer::Notice, this,
            [this](const QString &text, bool failure) { m_statusLine->ShowText(text, StatusKind::Watching, failure); });
}

void CClockAdminDlg::ShowAlarmSummary()
{
    if (m_alarmWindow)
        m_alarmWindow->ShowAlarms(ShownAlarms(), AlarmsAreShown());
    const QString title = QString::fromUtf8(ConsoleDialogTemplate().Caption);
    const bool viewing = m_viewer->IsViewing();
    if (!viewing && (!m_watch->IsWatching() || !m_watch->IsRestored())) {
        setWindowTitle(title);
        m_statusLine->Remove(StatusKind::Alarms);
        return;
    }
    const QString summary =
        QString::fromStdString(AlarmSummaryText(viewing ? m_viewer->Counts() : m_watch->Counts()));
    // First, so that a taskbar entry cut short still shows it.
    setWindowTitle(summary + QString::fromUtf8(" - ") + title);
    // The service's alarms say whose they are.
    const QString shown = viewing ? ServiceViewText(*m_viewer->Service()) + QString::fromUtf8("：") + summary : summary;
    // Unchanged, it keeps its place, and the events beside it stay.
    if (m_statusLine->Text(StatusKind::Alarms) != shown)
        m_statusLine->ShowText(shown, StatusKind::Alarms);
}

void CClockAdminDlg::ToggleWatching(bool on)
{
    if (!on) {
        m_watch->Stop();
        // Another watcher may take the site now: the console looks out for clockadmin-cli watch again.
        m_viewer->Start();
        Control(AlarmButton)->setEnabled(m_viewer->IsViewing());
        return;
    }
    QString refusal;
    if (!m_watch->Start(refusal)) {
        UncheckWatchBox();
        m_statusLine->ShowText(refusal, StatusKind::Watching, true);
        return;
    }
    // While the console watches the site itself, there is no other watcher to view.
    m_viewer->Stop();
    // A refusal of an earlier try is out of date.
    m_statusLine->Remove(StatusKind::Watching);
    Control(AlarmButton)->setEnabled(true);
}

void CClockAdminDlg::UncheckWatchBox()
{
    auto *box = qobject_cast<QAbstractButton *>(Control(WatchBox));
    const QSignalBlocker quiet(box);
    box->setChecked(false);
    Control(AlarmButton)->setEnabled(m_viewer->IsViewing());
}

int CClockAdminDlg::DoModal()
{
    OnInitDialog();
    if (m_closeRequested) {
        done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    if (const QScreen *screen = this->screen())
        FitToScreen(screen->availableGeometry());
    return exec();
}

bool CClockAdminDlg::OnInitDialog()
{
    ShowFields();
    setWindowIcon(ConsoleIcon());
    // The settings are read once, as the console starts; a reload of the workbooks keeps them.
    m_settings = LoadSettings();
    ResetConsole();

    if (!LoadSiteWorkbooks())
        m_closeRequested = true;

    SetUpGrid(*m_grid, m_site);
    ShowColumnProblems();
    RememberGridColumns();
    m_timer.start();
    m_viewer->Start();
    return true;
}

void CClockAdminDlg::ResetConsole()
{
    m_grid->SelectedRow = 10000;
    m_fields.AutoSave = false;
    m_fields.AllDevices = false;
    ShowFields();
    // No clocks, catalogue or schedule until the next load; the command buttons keep what they send.
    auto emptied = std::make_shared<Site>();
    emptied->CommandButtonTable = m_site->CommandButtonTable;
    emptied->Settings = m_settings;
    m_site = std::move(emptied);
    // The grid shows no reading; it lists the clocks of the next load (ShowSiteInGrid).
    m_reading->SetShownReading({});
}

void CClockAdminDlg::ReplaceSite(std::shared_ptr<const Site> site)
{
    m_site = std::move(site);
}

bool CClockAdminDlg::LoadSiteWorkbooks()
{
    SiteLoad load = LoadSite(m_settings, {}, m_site.get());
    m_site = std::move(load.Loaded);
    for (const std::string &problem : load.Problems)
        MessageBox::Show(QString::fromStdString(problem));
    ShowCommandButtons(*m_site);
    return load.Complete;
}

void CClockAdminDlg::ShowCommandButtons(const Site &site)
{
    for (size_t entry = 0; entry < site.CommandButtonTable.size(); ++entry) {
        const int id = FirstCommandButton + static_cast<int>(entry);
        SetButtonCaption(id, site.CommandButtonTable[entry].Caption);
        if (site.CommandButtonTable[entry].IsDisabled())
            DisableButton(id);
    }
}

void CClockAdminDlg::ReloadWorkbooks()
{
    // A reading would otherwise go on with tables that change under it.
    StopReading(*this);
    ResetConsole();
    // What the line said of the last reading is about a grid that is gone.
    m_statusLine->ClearReading();
    LoadSiteWorkbooks();
    // The grid lists the reloaded clocks at once, with nothing read.
    ShowSiteInGrid();
    ShowColumnProblems();
}

void CClockAdminDlg::ShowSiteInGrid()
{
    CClockGridModel &model = ClockModelOf(*m_grid);
    const bool sameColumns = model.Columns() == GridColumnsOf(*m_site);
    model.ShowSite(m_site);
    if (!sameColumns) {
        LayOutGridColumns(*m_grid, model.Columns());
        RememberGridColumns();
    }
}

void CClockAdminDlg::ShowColumnProblems()
{
    // Records still save (the clashing columns get a suffix), so this is a warning and nothing waits
    // on it: the status line shows it, and the site log keeps it.
    const std::vector<std::string> problems = RecordColumnProblems(*m_site);
    if (problems.empty())
        return;
    std::string text = "项目重名：";
    for (size_t problem = 0; problem < problems.size(); ++problem) {
        text += (problem ? "；" : "") + problems[problem];
        SiteLog::Write(problems[problem]);
    }
    ShowStatus(QString::fromStdString(text));
}

void CClockAdminDlg::OnTick()
{
    ReadFieldsQuietly();
    const Clock::TimePoint now = Clock::Current().Now();
    m_clock->SetText(QString::fromStdString(FormatLocalTime(now, "%H.%M.%S")));
    std::vector<int64_t> times;
    if (m_fields.AutoSave) {
        for (const std::string &time : m_site->ScheduleTable.TimeText)
            times.push_back(ScheduleSecondsOfDay(time));
    }
    if (!m_scheduleTrigger.Tick(now, times))
        return;
    ToggleReading(*this, ReadingPurpose::Schedule);
    // Shown either way, so that a failure does not stay on the line after the next save succeeded.
    const AutoSaveOutcome saved = AutoSaveRecords(*m_site, m_reading->ShownReading());
    m_statusLine->ShowText(QString::fromStdString(saved.Message), StatusKind::Saving, !saved.Saved);
}

void CClockAdminDlg::done(int result)
{
    m_writes->Stop();
    // The lock goes once the watch's thread has kept what it was given.
    m_watch->Stop();
    m_viewer->Stop();
    StopReading(*this);
    m_reading->WaitForStopped(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    m_timer.stop();
    QDialog::done(result);
}

QString CClockAdminDlg::CloseQuestion() const
{
    QString question;
    if (m_reading->IsRunning())
        question += QString::fromUtf8("读取正在进行，退出将停止读取。");
    if (m_writes->IsRunning())
        question += QString::fromUtf8("发送正在进行，退出后未发出的写入将不再发送。");
    if (IsChecked(AutoSaveBox))
        question += QString::fromUtf8("退出后自动保存将停止。");
    if (m_watch->IsWatching())
        question += QString::fromUtf8("退出后连续监视将停止。");
    return question.isEmpty() ? question : question + QString::fromUtf8("确定退出？");
}

void CClockAdminDlg::reject()
{
    const QString question = CloseQuestion();
    if (!question.isEmpty() && !MessageBox::Ask(question))
        return;
    QDialog::reject();
}

void CClockAdminDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier
        && (m_reading->IsRunning() || m_writes->IsRunning())) {
        // Esc first ends what runs; a second Esc closes.
        StopReading(*this);
        m_writes->StopRun();
        event->accept();
        return;
    }
    if (!IsEnterKey(event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // The dialog's own handling would press the default button "新  建", which empties the grid.
    if (const int send = SendButtonOfFocusedField())
        PressByEnter(send);
    event->accept();
}

bool CClockAdminDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && IsEnterKey(static_cast<QKeyEvent *>(event))) {
        const int id = m_controls.key(qobject_cast<QWidget *>(watched), 0);
        if (IsWriteButton(id)) {
            PressByEnter(id);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool CClockAdminDlg::IsEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void CClockAdminDlg::PressByEnter(int buttonId)
{
    auto *button = qobject_cast<QAbstractButton *>(Control(buttonId));
    if (!button || !button->isEnabled())
        return;
    // The two commands that make runs to all clocks ask first when one keystroke would start one.
    if (IsCommandButton(buttonId))
        SendCommandButton(*this, buttonId - FirstCommandButton, PressKind::EnterKey);
    else if (buttonId == BackupServerButton)
        SendBackupServerAddress(*this, PressKind::EnterKey);
    else
        button->click();
}

int CClockAdminDlg::SendButtonOfFocusedField() const
{
    QWidget *focus = QApplication::focusWidget();
    for (const auto &[field, sendButton] : EnterSends) {
        QWidget *control = Control(field);
        if (focus && (focus == control || control->isAncestorOf(focus)))
            return sendButton;
    }
    return 0;
}

void CClockAdminDlg::ShowFields()
{
    qobject_cast<QCheckBox *>(Control(AutoSaveBox))->setChecked(m_fields.AutoSave);
    qobject_cast<QCheckBox *>(Control(AllDevicesBox))->setChecked(m_fields.AllDevices);
    for (const NumberFieldRule &rule : NumberFieldRules)
        qobject_cast<QLineEdit *>(Control(rule.ControlId))->setText(QString::number(m_fields.*rule.Field));
    qobject_cast<QCheckBox *>(Control(SameDayBox))->setChecked(m_fields.SameDay);
    qobject_cast<QLineEdit *>(Control(CountdownEdit))->setText(m_fields.CountdownText);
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
    m_fields.AutoSave = IsChecked(AutoSaveBox);
    m_fields.AllDevices = IsChecked(AllDevicesBox);
    for (const NumberFieldRule &rule : NumberFieldRules)
        if (!ReadNumberEdit(rule, true))
            return rule.ControlId;
    m_fields.SameDay = IsChecked(SameDayBox);
    m_fields.CountdownText = ControlText(CountdownEdit);
    return 0;
}

void CClockAdminDlg::ReadFieldsQuietly()
{
    m_fields.AutoSave = IsChecked(AutoSaveBox);
    m_fields.AllDevices = IsChecked(AllDevicesBox);
    for (const NumberFieldRule &rule : NumberFieldRules)
        ReadNumberEdit(rule, false);
    m_fields.SameDay = IsChecked(SameDayBox);
    m_fields.CountdownText = ControlText(CountdownEdit);
}

bool CClockAdminDlg::ReadNumberField(int controlId)
{
    const NumberFieldRule *rule = FindNumberFieldRule(controlId);
    return rule && ReadNumberEdit(*rule, true);
}

void CClockAdminDlg::ShowReadingStatus(const QString &text, int done, int total)
{
    m_statusLine->ShowReading(text, done, total);
}

void CClockAdminDlg::SetReadButtonCaption(const QString &caption)
{
    SetControlText(ReadButton, caption);
}

void CClockAdminDlg::SetButtonCaption(int id, const std::string &caption)
{
    // A button busy with a write run shows its new caption once the run has ended.
    if (!m_writes->KeepCaption(id, QString::fromStdString(caption)))
        SetControlText(id, QString::fromStdString(caption));
}

void CClockAdminDlg::DisableButton(int id)
{
    m_writes->KeepDisabled(id);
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
