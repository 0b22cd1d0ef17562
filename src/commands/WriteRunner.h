#pragma once

#include "snmpset/WriteRun.h"
#include "controls/UiHandOver.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class CommandConsole;
class CWriteResultDlg;
struct ClockAdminSettings;
struct Site;

// The pressed button's caption while its run goes: pressing it again stops the run.
inline const QString BusyCaption = QString::fromUtf8("停止发送");
inline constexpr std::chrono::milliseconds LaunchSpacing{30};
inline constexpr std::chrono::milliseconds BusyAfterLastLaunch{1000};

// The console's side of the write runs, one at a time, on the user-interface thread: the clicked
// button shows "停止发送" until the run's end and the other write buttons are disabled meanwhile; the
// status line follows the run and gives its summary; the result window lists the failed writes and
// opens by itself when there were any, or on a click on the summary.
class CWriteRunner : public QObject
{
    Q_OBJECT

public:
    explicit CWriteRunner(CommandConsole &console);
    ~CWriteRunner() override;

    bool IsRunning() const { return m_run != nullptr; }
    // Starts a run of steps; buttonId (0: none) shows the busy caption, and its caption names the steps'
    // item unless the catalogue has one for the object or the step names its own. Nothing happens while
    // a run goes on. A run without steps only shows the busy caption for its final wait. Refused, with
    // the reason on the status line, when the write community cannot be used or a text holds characters
    // that the clocks' encoding cannot. The status line shows note after the run's progress and summary.
    // The site is the one the steps were made with: its catalogue names the items, its settings say how
    // to send.
    void Start(const std::shared_ptr<const Site> &site, std::vector<WriteStep> steps, int buttonId,
               const QString &note = {});
    // The operator stops the run (its busy button, Esc): the launches not yet made are dropped and
    // logged, the buttons come back at once, and the status line says how far it got. False when no run
    // goes on.
    bool StopRun();
    // A press of a button: the busy one stops its run (true); any other is left to its command.
    bool StopIfBusy(int buttonId);
    // Ends a run at once (the console closes): the launches not yet made are dropped.
    void Stop();

    // While a run shows its busy caption on button id: keeps caption to put back at the end and returns
    // true. False for any other button.
    bool KeepCaption(int id, const QString &caption);
    // Button id stays disabled after the run, whatever it was before.
    void KeepDisabled(int id);

    void ShowResults();
    CWriteResultDlg *ResultWindow() const { return m_resultWindow; }

signals:
    void RunEnded();

private:
    void ShowProgress();
    void FinishRun();
    // The refusal of a run before anything is sent, or empty text.
    static QString Refusal(const std::vector<WriteStep> &steps, const ClockAdminSettings &settings);
    // Puts the buttons back; with show, the summary goes on the status line and the failures into
    // the result window.
    void EndRun(bool show, bool stopped = false);
    void OnStatusLineActivated();

    CommandConsole &m_console;
    // Before the run, so that it outlives the run's thread.
    CUiHandOver m_handOver;
    std::unique_ptr<CWriteRun> m_run;
    int m_busyButton = 0;
    QString m_busyCaption;
    QString m_note;
    QSet<int> m_disabledByRun;
    // What the last finished run showed, for the result window.
    QString m_summary;
    std::vector<WriteFailure> m_failures;
    CWriteResultDlg *m_resultWindow = nullptr;
};
