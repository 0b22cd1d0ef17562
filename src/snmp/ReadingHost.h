#pragma once

#include <QString>

class CColorListCtrl;

// What reading all clocks needs of the console: its grid and the caption of button 1017.
// Both are used on the user-interface thread only.
class ReadingHost
{
public:
    virtual ~ReadingHost() = default;
    virtual CColorListCtrl *ReadingGrid() = 0;
    virtual void SetReadButtonCaption(const QString &caption) = 0;
};
