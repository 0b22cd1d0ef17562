/*
 * Swaps the application's style, palette and font for fixed ones and puts the earlier three back
 * on destruction. They are saved in the initialiser list, before the constructor's body changes
 * anything, so nested objects must go in reverse order.
 */
#include "FixedLook.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

FixedLook::FixedLook()
    : m_previousStyle(QApplication::style()->name())
    , m_previousPalette(QApplication::palette())
    , m_previousFont(QApplication::font())
{
    // The style goes first: changing it can reset the palette.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(TestPalette());
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    // Without smoothing every glyph pixel has exactly the pen's colour.
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);
}

FixedLook::~FixedLook()
{
    // Created anew from its name, as the application owned the old style object and may have
    // deleted it.
    QApplication::setStyle(QStyleFactory::create(m_previousStyle));
    QApplication::setPalette(m_previousPalette);
    QApplication::setFont(m_previousFont);
}

QPalette FixedLook::TestPalette()
{
    using namespace TestColors;
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    QPalette palette = fusion->standardPalette();
    // The disabled group keeps Fusion's own colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const bool active = group == QPalette::Active;
        palette.setColor(group, QPalette::Base, active ? ActiveBase : InactiveBase);
        palette.setColor(group, QPalette::Text, active ? ActiveText : InactiveText);
        palette.setColor(group, QPalette::Highlight, active ? ActiveHighlight : InactiveHighlight);
        palette.setColor(group, QPalette::HighlightedText, active ? ActiveHighlightedText : InactiveHighlightedText);
        palette.setColor(group, QPalette::Window, Window);
    }
    return palette;
}
