#pragma once

#include "commands/WriteStep.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CColorListCtrl;
class CommandConsole;
class CIPAddressCtrl;

inline const QString NoClockSelectedMessage = QString::fromUtf8("请先选择一台时钟");
inline const QString NoClockAddressMessage = QString::fromUtf8("所选时钟的IP地址不可用");

// The clock a write goes to: the grid's highlighted row, however the operator highlighted it (left or
// right button, arrow keys), as an inventory index (the grid's rows are in inventory order); -1 when no
// row is highlighted. The last left click alone (SelectedRow) is not enough: a setting must reach the
// clock that the operator sees highlighted.
int HighlightedClock(const CColorListCtrl &grid);

// The selected-clock guard: a highlighted row that names an inventory entry whose IP text is at least 6
// bytes long. When it fails, the status line says why.
bool PassesSelectedClockGuard(CommandConsole &console);

// The dotted-decimal value of an address control, or nothing when none of its fields is filled.
std::optional<std::string> AddressValue(const CIPAddressCtrl &control);

// Every inventory entry as a write target, index 0 up to the clock count, whatever each IP text holds.
std::vector<WriteTarget> AllClockTargets();
// The inventory entry of the highlighted row; call after the guard passed.
WriteTarget SelectedClockTarget(const CColorListCtrl &grid);

// The name of the catalogue item that reads this object identifier (leading dots do not count), or
// empty text when the catalogue has none.
std::string CatalogueItemOf(const std::string &objectId);
