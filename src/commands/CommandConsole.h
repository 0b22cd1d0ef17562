#pragma once

#include <QString>

#include <memory>

class CColorListCtrl;
class CIPAddressCtrl;
class CStatusLine;
class CWriteRunner;
class QWidget;
struct ConsoleFields;
struct Site;

// What the write commands need of the console. Used on the user-interface thread.
class CommandConsole
{
public:
    virtual ~CommandConsole() = default;

    // Reads the console's fields from its controls, with the number and range messages; returns 0 when
    // every field was read, else the id of the edit that stopped the reading.
    virtual int ReadFields() = 0;
    // Reads one number edit into its field, with its message; false when it holds no number in range.
    virtual bool ReadNumberField(int controlId) = 0;
    virtual const ConsoleFields &Fields() const = 0;
    // The site as loaded last: its clocks, catalogue and command buttons.
    virtual std::shared_ptr<const Site> CurrentSite() const = 0;

    virtual CColorListCtrl &Grid() = 0;
    virtual CIPAddressCtrl &AddressControl(int controlId) = 0;
    virtual QWidget *Control(int controlId) const = 0;
    // What a control shows now: an edit's or a button's text, a check box's state.
    virtual QString ControlText(int controlId) const = 0;
    virtual bool IsChecked(int controlId) const = 0;
    // Sets a button's caption or a label's text.
    virtual void SetControlText(int controlId, const QString &text) = 0;
    virtual QWidget *DialogParent() = 0;
    // Puts a text on the console's status line.
    virtual void ShowStatus(const QString &text) = 0;
    virtual CStatusLine &StatusLine() = 0;
    // The console's write runs, one at a time.
    virtual CWriteRunner &Writes() = 0;
};
