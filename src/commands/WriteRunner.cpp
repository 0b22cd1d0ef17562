/*
 * Carries a write run from the button press to its summary. Start checks the steps, changes the
 * buttons and creates the CWriteRun, whose callbacks return through m_handOver to ShowProgress and
 * FinishRun. A finished, stopped or closed run ends in EndRun, which puts the buttons back. A
 * non-null m_run means that a run goes on; the methods test it first, so a late or repeated call
 * does nothing.
 */
#include "commands/WriteRunner.h"

#include "commands/CommandConsole.h"
#include "snmpset/SnmpConfigFolder.h"
#include "commands/WriteCommand.h"
#include "commands/WriteResultDlg.h"
#include "controls/StatusLine.h"
#include "platform/Settings.h"
#include "site/Site.h"
#include "resources/ControlIds.h"

#include <QWidget>

namespace {

constexpr int SettingsPanelButtons[] = {BrightnessLevelButton, LayoutButton,        SyncPeriodButton, MainServerButton,
                                        BackupServerButton,    UpgradeServerButton, CountdownButton};

std::vector<int> WriteButtons()
{
    std::vector<int> buttons(std::begin(SettingsPanelButtons), std::end(SettingsPanelButtons));
    for (int entry = 0; entry < CommandButtonCount; ++entry)
        buttons.push_back(FirstCommandButton + entry);
    return buttons;
}

QString ProgressText(const WriteRunCounts &counts)
{
    return QString::fromUtf8("正在发送：%1 台，已完成 %2，成功 %3，失败 %4")
        .arg(counts.Clocks)
        .arg(counts.Done)
        .arg(counts.Succeeded)
        .arg(counts.Failed);
}

} // namespace

CWriteRunner::CWriteRunner(CommandConsole &console)
    : m_console(console)
{
    connect(&console.StatusLine(), &CStatusLine::Activated, this, &CWriteRunner::OnStatusLineActivated);
}

CWriteRunner::~CWriteRunner() = default;

void CWriteRunner::Start(const std::shared_ptr<const Site> &site, std::vector<WriteStep> steps, int buttonId,
                         const QString &note)
{
    if (m_run)
        return;
    // Read before BusyCaption replaces it: it may name the steps, and it is put back at the end.
    const QString caption = buttonId != 0 ? m_console.ControlText(buttonId) : QString();
    for (WriteStep &step : steps) {
        // The catalogue's name wins even over one that the step brought. This comes before the
        // refusal check, whose message quotes the item.
        if (const std::string item = CatalogueItemOf(*site, step.Object); !item.empty())
            step.Item = item;
        else if (step.Item.empty())
            step.Item = caption.toStdString();
    }
    // Checked before any button or member changes, so a refused run leaves nothing to undo.
    if (const QString refusal = Refusal(steps, site->Settings); !refusal.isEmpty()) {
        m_console.ShowStatus(refusal);
        return;
    }
    m_busyButton = buttonId;
    m_note = note;
    if (buttonId != 0) {
        m_busyCaption = caption;
        m_console.SetControlText(buttonId, BusyCaption);
    }
    m_disabledByRun.clear();
    for (const int id : WriteButtons()) {
        QWidget *button = m_console.Control(id);
        // Only buttons enabled at this moment are recorded, so the run's end does not enable one
        // that was already disabled. The busy button stays enabled because pressing it stops the
        // run.
        if (id != buttonId && button && button->isEnabled()) {
            button->setEnabled(false);
            m_disabledByRun.insert(id);
        }
    }
    // The run calls these on its own thread; each becomes a queued call here, dropped once the run ended.
    const int number = m_handOver.BeginRun();
    // The outer function runs on the run's thread and touches only the hand-over. The inner one
    // calls the handler on the user-interface thread, where m_run and the widgets are used.
    const auto queued = [this, number](void (CWriteRunner::*handler)()) {
        return [this, number, handler] { m_handOver.PostForRun(number, [this, handler] { (this->*handler)(); }); };
    };
    m_run = std::make_unique<CWriteRun>(std::move(steps), site->Settings.WriteCommunity,
                                        BusyAfterLastLaunch, queued(&CWriteRunner::ShowProgress),
                                        queued(&CWriteRunner::FinishRun));
    // Needs m_run to be set already, and gives the line its first text before the run starts.
    ShowProgress();
    m_run->Start();
}

QString CWriteRunner::Refusal(const std::vector<WriteStep> &steps, const ClockAdminSettings &settings)
{
    // Nothing would be sent, so even an unusable community does not refuse a run without steps.
    if (steps.empty())
        return {};
    if (const std::string problem = SnmpConfigFolder::WriteCommunityProblem(settings.WriteCommunity);
        !problem.empty())
        return QString::fromStdString(problem);
    // One such text refuses the whole run: if the third of five steps has it, none of the five is
    // sent.
    for (const WriteStep &step : steps) {
        if (!step.Unencodable.empty()) {
            // The three texts go into one arg call, so a "%2" inside an item's name is not taken
            // for a placeholder.
            return QString::fromUtf8("“%1”的文字含有时钟编码 %2 不能表示的字符：%3，没有发送")
                .arg(QString::fromStdString(step.Item), QString::fromStdString(settings.ClockEncoding),
                     QString::fromStdString(step.Unencodable));
        }
    }
    return {};
}

bool CWriteRunner::StopRun()
{
    if (!m_run)
        return false;
    EndRun(true, true);
    return true;
}

bool CWriteRunner::StopIfBusy(int buttonId)
{
    // A run started without a button has m_busyButton 0, so 0 is ruled out before the comparison.
    // StopRun stands last because it acts.
    return m_run && buttonId != 0 && buttonId == m_busyButton && StopRun();
}

void CWriteRunner::Stop()
{
    EndRun(false);
}

bool CWriteRunner::KeepCaption(int id, const QString &caption)
{
    if (!m_run || id == 0 || id != m_busyButton)
        return false;
    // EndRun puts this newer caption on the button in place of the one saved at the start.
    m_busyCaption = caption;
    return true;
}

void CWriteRunner::KeepDisabled(int id)
{
    // EndRun enables only what is in this set. The busy button is never in it, so EndRun leaves
    // that one's enabled state alone.
    m_disabledByRun.remove(id);
}

void CWriteRunner::ShowResults()
{
    // Created at the first need and then reused; the parent widget owns it.
    if (!m_resultWindow)
        m_resultWindow = new CWriteResultDlg(m_console.DialogParent());
    m_resultWindow->SetResults(m_summary, m_failures);
    m_resultWindow->show();
    m_resultWindow->raise();
    m_resultWindow->activateWindow();
}

void CWriteRunner::ShowProgress()
{
    if (!m_run)
        return;
    const WriteRunCounts counts = m_run->Counts();
    // A run without a clock (a command button whose guard failed) leaves the guard's message alone.
    if (counts.Clocks > 0)
        m_console.StatusLine().ShowProgress(ProgressText(counts) + m_note, counts.Done, counts.Clocks);
}

void CWriteRunner::EndRun(bool show, bool stopped)
{
    if (!m_run)
        return;
    // The run is stopped first, and its counts and failures are copied out before reset() destroys
    // it. With m_run empty from there on, a second EndRun returns at once.
    m_run->Stop();
    const WriteRunCounts counts = m_run->Counts();
    std::vector<WriteFailure> failures = m_run->Failures();
    m_run.reset();
    m_handOver.EndRun();

    if (m_busyButton != 0)
        m_console.SetControlText(m_busyButton, m_busyCaption);
    for (const int id : m_disabledByRun)
        if (QWidget *button = m_console.Control(id))
            button->setEnabled(true);
    m_disabledByRun.clear();
    m_busyButton = 0;

    // A run without clocks, or one ended by Stop, leaves the earlier summary and failures in place
    // for the result window.
    if (show && counts.Clocks > 0) {
        m_summary = QString::fromStdString(stopped ? StoppedRunSummary(counts) : RunSummary(counts)) + m_note;
        m_failures = std::move(failures);
        m_console.StatusLine().ShowText(m_summary, StatusKind::Writing, !m_failures.empty());
        // An open window shows the latest run, with or without failures.
        if (!m_failures.empty() || (m_resultWindow && m_resultWindow->isVisible()))
            ShowResults();
    }
    // Emitted last, when the buttons are back and IsRunning() is false, so a listener finds the
    // runner ready for another Start.
    emit RunEnded();
}

void CWriteRunner::FinishRun()
{
    EndRun(true);
}

void CWriteRunner::OnStatusLineActivated()
{
    // A click counts only while the line still shows this summary. Before the first summary both
    // texts could be empty and equal, hence the first test.
    if (!m_summary.isEmpty() && m_console.StatusLine().Text(StatusKind::Writing) == m_summary)
        ShowResults();
}
