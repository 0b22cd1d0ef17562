#pragma once

#include "commands/CommandConsole.h"
#include "commands/ConsoleFields.h"
#include "platform/Settings.h"
#include "reading/ReadingHost.h"
#include "site/Reading.h"
#include "site/Schedule.h"
#include "watch/Alarm.h"

#include <QDialog>
#include <QHash>
#include <QTimer>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

class CAlarmDlg;
class CColorListCtrl;
class CHistoryRecorder;
class CReadingController;
class CSegmentClock;
class CServiceViewer;
class CStatusLine;
class CWatchController;
class CWriteRunner;
class QKeyEvent;
struct Site;

// The main console (dialog 102): the grid of all clocks, the clock display, the command buttons, the
// settings panel and the buttons that reload, read, save and close.
class CClockAdminDlg : public QDialog, public ReadingHost, public CommandConsole
{
    Q_OBJECT

public:
    explicit CClockAdminDlg(QWidget *parent = nullptr);
    ~CClockAdminDlg() override;

    // Initialises the console and runs it modally; returns at once when a loader failed.
    int DoModal();
    // The initialisation: icons, reset, the site's load, the grid, the timer. Returns true.
    bool OnInitDialog();
    // Makes the console as large as its resource, or smaller where the screen's available area is
    // smaller, down to the size at which every control still shows.
    void FitToScreen(const QRect &available);
    // True when the initialisation asked the console to close (a loader failed).
    bool CloseRequested() const { return m_closeRequested; }

    void ResetConsole();
    void ReloadWorkbooks();
    // The site that the console works with from now on; the grid is left as it is.
    void ReplaceSite(std::shared_ptr<const Site> site);
    std::shared_ptr<const Site> CurrentSite() const override { return m_site; }
    // Catalogue item names that clash in a record: a warning on the status line and in the site log.
    void ShowColumnProblems();
    // The once-a-second timer's work.
    void OnTick();

    // The field exchange: members to controls, and controls to members with or without messages.
    void ShowFields();
    int ReadFields() override;
    void ReadFieldsQuietly();
    bool ReadNumberField(int controlId) override;
    const ConsoleFields &Fields() const override { return m_fields; }
    ConsoleFields &Fields() { return m_fields; }

    QWidget *Control(int id) const override { return m_controls.value(id); }
    CColorListCtrl &Grid() override { return *m_grid; }
    CSegmentClock &SegmentClock() { return *m_clock; }
    CStatusLine &StatusLine() override { return *m_statusLine; }

    // ReadingHost
    CColorListCtrl *ReadingGrid() override { return m_grid; }
    void SetReadButtonCaption(const QString &caption) override;
    void ShowReadingStatus(const QString &text, int done, int total) override;
    CReadingController &Reading() override { return *m_reading; }
    // The command buttons 1001 to 1010, by id.
    void SetButtonCaption(int id, const std::string &caption);
    void DisableButton(int id);
    // CommandConsole
    CIPAddressCtrl &AddressControl(int controlId) override;
    QString ControlText(int controlId) const override;
    bool IsChecked(int controlId) const override;
    void SetControlText(int controlId, const QString &text) override;
    QWidget *DialogParent() override { return this; }
    void ShowStatus(const QString &text) override;
    CWriteRunner &Writes() override { return *m_writes; }
    // Continuous watching, which "连续监视" turns on and off.
    CWatchController &Watch() { return *m_watch; }
    // The console as the viewer of clockadmin-cli watch, while that watches the site.
    CServiceViewer &Viewer() { return *m_viewer; }
    // The window "告警", which the button "告警" (or a click on the alarms' summary) opens; none until then.
    CAlarmDlg *AlarmWindow() const { return m_alarmWindow; }
    void OpenAlarmWindow();
    // Highlights the row of the clock with this IP text and 编号, as the operator's click would.
    void PickClock(const QString &ip, const QString &number);
    // The writer of every reading into the site's store; none before the first reading has ended.
    CHistoryRecorder *HistoryRecorder() const { return m_history.get(); }

    // The question asked before closing, or empty when the console closes at once.
    QString CloseQuestion() const;

public slots:
    // Closing stops a running reading and a running write first.
    void done(int result) override;
    // Closing by Esc, the close box or "退出软件": asks first while "自动保存" is on or a run goes.
    void reject() override;

protected:
    // Enter sends the setting of the settings-panel field it was typed in, and does nothing elsewhere;
    // Esc stops a reading or a write run, and closes when none goes.
    void keyPressEvent(QKeyEvent *event) override;
    // Enter on a focused write button presses it as Enter.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void AddStatusLine();
    void MakeResizable();
    void LayOutControls();
    void RememberGridColumns();
    // Lists the clocks of the site as loaded last in the grid, with nothing read.
    void ShowSiteInGrid();
    void ScaleGridColumns();
    static bool IsEnterKey(const QKeyEvent *event);
    // Presses a write button by Enter: an all-clocks run then asks first.
    void PressByEnter(int buttonId);
    // The send button of the settings-panel field that has the focus, or 0.
    int SendButtonOfFocusedField() const;
    void ConnectControls();
    // Loads the site's workbooks anew; every loader's failure is shown in a message box. False when a
    // sheet could not be read.
    bool LoadSiteWorkbooks();
    // Captions from the site's command buttons; a button whose command is too short is disabled.
    void ShowCommandButtons(const Site &site);
    bool ReadNumberEdit(const NumberFieldRule &rule, bool withMessages);
    // "连续监视" checked or unchecked: watching starts (the box goes off again when the site's watch lock
    // is another watcher's) or stops.
    void ToggleWatching(bool on);
    void ConnectWatch();
    // Every reading that ends goes to the site's store, on the recorder's thread.
    void ConnectHistory();
    void RecordReading(const std::shared_ptr<const Site> &site, const SiteReading &reading, ReadingPurpose purpose,
                       ReadingOutcome outcome, std::chrono::system_clock::time_point ended);
    // While watching, or viewing the service's watch, the title and the status line sum the active alarms
    // up ("告警 3 台（未确认 2）").
    void ShowAlarmSummary();
    void ConnectViewer();
    // The alarms that the console shows: its own watch's, or the service's while it views that.
    const std::vector<Alarm> &ShownAlarms() const;
    bool AlarmsAreShown() const;
    // The box off without its handler, as when watching could not start.
    void UncheckWatchBox();

    QHash<int, QWidget *> m_controls;
    CColorListCtrl *m_grid = nullptr;
    CSegmentClock *m_clock = nullptr;
    CStatusLine *m_statusLine = nullptr;
    // Every control's place at the resource's size, the grid's among them; the console grows from it.
    std::vector<std::pair<QWidget *, QRect>> m_resourcePlaces;
    QSize m_resourceSize;
    std::vector<int> m_baseColumnWidths;
    int m_baseGridWidth = 0;
    // What "clockadmin.ini" said when the console started; every site loaded since carries it.
    ClockAdminSettings m_settings;
    std::shared_ptr<const Site> m_site;
    std::unique_ptr<CReadingController> m_reading;
    ConsoleFields m_fields;
    std::unique_ptr<CWriteRunner> m_writes;
    // After the reading, whose finished readings it takes.
    std::unique_ptr<CWatchController> m_watch;
    std::unique_ptr<CServiceViewer> m_viewer;
    // After the reading, whose ended readings it records.
    std::unique_ptr<CHistoryRecorder> m_history;
    CAlarmDlg *m_alarmWindow = nullptr;
    QTimer m_timer;
    CScheduleTrigger m_scheduleTrigger;
    bool m_closeRequested = false;
};
