#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// Desktop colours for the tests, every one different, so that a wrong role or group shows.
namespace TestColors {
inline const QColor ActiveBase(240, 240, 232);
inline const QColor ActiveText(10, 20, 30);
inline const QColor ActiveHighlight(40, 80, 200);
inline const QColor ActiveHighlightedText(250, 240, 100);
inline const QColor InactiveBase(225, 230, 255);
inline const QColor InactiveText(90, 30, 30);
inline const QColor InactiveHighlight(180, 180, 150);
inline const QColor InactiveHighlightedText(20, 120, 60);
inline const QColor Window(200, 190, 210);
} // namespace TestColors

// The Fusion style, the test palette and one unsmoothed font for the application, for as long as
// the object lives, so that painted pixels do not depend on the machine.
class FixedLook
{
public:
    FixedLook();
    ~FixedLook();
    FixedLook(const FixedLook &) = delete;
    FixedLook &operator=(const FixedLook &) = delete;

    static QPalette TestPalette();

private:
    QString m_previousStyle;
    QPalette m_previousPalette;
    QFont m_previousFont;
};
