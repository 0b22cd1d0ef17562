#pragma once

class CColorListCtrl;
class QWidget;
struct Site;

// Button 1014 "保存记录": asks for a file, starting in the site's export folder when it exists, and saves
// what the grid shows there; a failure is shown to the operator.
void SaveRecords(const Site &site, const CColorListCtrl &grid, QWidget *parent);
