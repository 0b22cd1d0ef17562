#pragma once

#include <QString>

#include <memory>

class CColorListCtrl;
class CReadingController;
struct Site;

// What reading all clocks needs of the console: its site, its grid, the caption of button 1017, its status line
// and the reading it owns. Used on the user-interface thread only.
class ReadingHost
{
public:
    virtual ~ReadingHost() = default;
    virtual CColorListCtrl *ReadingGrid() = 0;
    virtual void SetReadButtonCaption(const QString &caption) = 0;
    // The status line: a text, with a progress bar at done of total while total is not negative.
    virtual void ShowReadingStatus(const QString &text, int done, int total) = 0;
    virtual CReadingController &Reading() = 0;
    // The site as loaded last: a reading reads its clocks and catalogue.
    virtual std::shared_ptr<const Site> CurrentSite() const = 0;
};
