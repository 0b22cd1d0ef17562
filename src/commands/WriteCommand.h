#pragma once

#include "snmpset/WriteStep.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CColorListCtrl;
class CommandConsole;
class CIPAddressCtrl;
struct Site;

inline const QString NoClockSelectedMessage = QString::fromUtf8("请先选择一台时钟");
inline const QString NoClockAddressMessage = QString::fromUtf8("所选时钟的IP地址不可用");
inline const QString IncompleteAddressMessage = QString::fromUtf8("请输入完整的IP地址");

// How a write button was pressed: a click (the mouse, Space) or Enter, in the button's field or on the
// button itself.
enum class PressKind { Click, EnterKey };

// The clock a write goes to: the grid's highlighted row, however the operator highlighted it (left or
// right button, arrow keys), as an inventory index (the grid's rows are in inventory order); -1 when no
// row is highlighted. The last left click alone (SelectedRow) is not enough: a setting must reach the
// clock that the operator sees highlighted.
int HighlightedClock(const CColorListCtrl &grid, const Site &site);

// Where a write goes, taken once when its button is pressed and kept as values. A message box before the
// run starts (a range message, a question) runs an event loop of its own, in which a reading may empty
// the grid: the write still reaches the clock picked at the press, or none.
struct WriteTargets
{
    // The site at the press: the clocks, the command texts and the settings that the write uses.
    std::shared_ptr<const Site> AtThePress;
    // The highlighted clock when it passes the selected-clock guard: its row names an inventory entry
    // whose IP text is at least 6 bytes long. Otherwise Refusal says why not.
    std::optional<WriteTarget> Selected;
    QString Refusal;
    // "全部设备" was checked: every inventory entry, index 0 up to the clock count, whatever each IP
    // text holds.
    bool AllDevices = false;
    std::vector<WriteTarget> AllClocks;
};
// The targets at a write button's press; nothing while a write run goes on (one run at a time).
std::optional<WriteTargets> TargetsAtThePress(CommandConsole &console);

// The selected-clock guard: true when the targets hold a selected clock, else the status line says why.
bool PassesSelectedClockGuard(CommandConsole &console, const WriteTargets &targets);

// The site's clock behind the grid's highlighted row (the address menu's target), or nothing.
std::optional<WriteTarget> HighlightedRowClock(const CColorListCtrl &grid, const Site &site);

// The dotted-decimal value of an address control when all four of its parts are filled; nothing when a
// part is blank (a blank part would go out as 0).
std::optional<std::string> CompleteAddress(const CIPAddressCtrl &control);

// An all-clocks run that Enter started asks first, naming the clock count and the button's caption;
// Cancel is the default. A click does not ask. True when the run may go.
bool ConfirmAllClocksRun(CommandConsole &console, int buttonId, size_t clocks, PressKind press);

// What the status line adds to a write of a button that goes to the selected clock alone while
// "全部设备" is checked.
QString SelectedClockOnlyNote(const QString &caption);

// The name of the catalogue item that reads this object identifier (leading dots do not count), or
// empty text when the catalogue has none.
std::string CatalogueItemOf(const Site &site, const std::string &objectId);
