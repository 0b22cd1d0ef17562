#pragma once

#include "store/ClockHistory.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CHistoryDlg;
class QWidget;
struct Site;

// The open history windows of a console, one per clock (by its IP text and 编号): opening a clock's
// history again shows and raises its window. The windows belong to the console's window and close with
// it; a closed one goes.
class CHistoryWindows : public QObject
{
    Q_OBJECT

public:
    explicit CHistoryWindows(QWidget *owner);

    // The registry of owner, made at its first use.
    static CHistoryWindows &Of(QWidget &owner);

    // The window of the site's clock clockIndex, reading the store at storePath; nullptr for a clock the
    // site does not have.
    CHistoryDlg *Open(std::shared_ptr<const Site> site, size_t clockIndex, const std::string &storePath);
    CHistoryDlg *Find(const ClockIdentity &clock) const;
    std::vector<CHistoryDlg *> Windows() const;

public slots:
    // Every open window looks for new readings.
    void Refresh();

private:
    QWidget &m_owner;
    std::map<std::pair<std::string, std::string>, QPointer<CHistoryDlg>> m_windows;
};

// What the console calls: the history window of the site's clock clockIndex, opened or raised.
CHistoryDlg *OpenClockHistory(QWidget &owner, std::shared_ptr<const Site> site, int clockIndex,
                              const std::string &storePath);
// After a reading has been recorded: every history window of owner looks for it.
void RefreshClockHistories(QWidget &owner);
