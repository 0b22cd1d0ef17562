/*
 * Paints a text as a row of seven-segment characters on dotted cells. SetText keeps the text as
 * UTF-8 and asks for a repaint; paintEvent then goes through it byte by byte, with GlyphOf
 * choosing what to draw and SegmentsOf which segments are lit. The drawing helpers work relative
 * to m_cellX and m_cellY, which paintEvent sets before calling them and moves on after each byte.
 * Within a cell, background and dots go first, since the fill would cover segments already drawn.
 */
#include "controls/SegmentClock.h"

#include <QPaintEvent>
#include <QPainter>

ClockGlyph GlyphOf(char c)
{
    if ((c >= '0' && c <= '9') || c == '-')
        return ClockGlyph::Segments;
    if (c == '.')
        return ClockGlyph::Separator;
    return ClockGlyph::Blank;
}

// Bit n of the result stands for segment n of SegmentLines, which DrawSegments relies on: '1'
// gives 0x06, segments 1 (b) and 2 (c). A '.' gives 0, as its two squares come from DrawSeparator.
uint8_t SegmentsOf(char c)
{
    static constexpr uint8_t digits[10] = {
        SEGMENT_A | SEGMENT_B | SEGMENT_C | SEGMENT_D | SEGMENT_E | SEGMENT_F,             // 0
        SEGMENT_B | SEGMENT_C,                                                             // 1
        SEGMENT_A | SEGMENT_B | SEGMENT_D | SEGMENT_E | SEGMENT_G,                         // 2
        SEGMENT_A | SEGMENT_B | SEGMENT_C | SEGMENT_D | SEGMENT_G,                         // 3
        SEGMENT_B | SEGMENT_C | SEGMENT_F | SEGMENT_G,                                     // 4
        SEGMENT_A | SEGMENT_C | SEGMENT_D | SEGMENT_F | SEGMENT_G,                         // 5
        SEGMENT_A | SEGMENT_C | SEGMENT_D | SEGMENT_E | SEGMENT_F | SEGMENT_G,             // 6
        SEGMENT_A | SEGMENT_B | SEGMENT_C,                                                 // 7
        SEGMENT_A | SEGMENT_B | SEGMENT_C | SEGMENT_D | SEGMENT_E | SEGMENT_F | SEGMENT_G, // 8
        SEGMENT_A | SEGMENT_B | SEGMENT_C | SEGMENT_D | SEGMENT_F | SEGMENT_G,             // 9
    };
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    if (c == '-')
        return SEGMENT_G;
    return 0;
}

// A segment's lines lie two pixels apart and are drawn two pixels thick, so they join into a solid
// bar: those of segment 0 at y 2, 4 and 6 fill rows 1 to 6. An index outside 0 to 6 makes at()
// throw.
const std::array<QLine, 3> &SegmentLines(int segment)
{
    // Outer line first; each segment narrows inwards (g from its middle line to both sides).
    static const std::array<std::array<QLine, 3>, 7> lines = {{
        {QLine(4, 2, 22, 2), QLine(6, 4, 20, 4), QLine(8, 6, 18, 6)},         // a
        {QLine(18, 8, 18, 18), QLine(20, 6, 20, 20), QLine(22, 4, 22, 22)},   // b
        {QLine(18, 28, 18, 38), QLine(20, 26, 20, 40), QLine(22, 24, 22, 42)}, // c
        {QLine(8, 38, 18, 38), QLine(6, 40, 20, 40), QLine(4, 42, 22, 42)},   // d
        {QLine(2, 24, 2, 42), QLine(4, 26, 4, 40), QLine(6, 28, 6, 38)},      // e
        {QLine(2, 4, 2, 22), QLine(4, 6, 4, 20), QLine(6, 8, 6, 18)},         // f
        {QLine(6, 20, 20, 20), QLine(4, 22, 22, 22), QLine(6, 24, 20, 24)},   // g
    }};
    return lines.at(static_cast<size_t>(segment));
}

const std::array<QPoint, 76> &DotTexture()
{
    static const std::array<QPoint, 76> dots = [] {
        struct DotRow
        {
            int Y;
            std::initializer_list<int> Xs;
        };
        const DotRow rows[] = {
            {2, {6, 10, 14, 18}},     {4, {2, 8, 12, 16, 22}},  {6, {4, 10, 14, 20}},     {8, {2, 6, 18, 22}},
            {10, {4, 20}},            {12, {2, 6, 18, 22}},     {14, {4, 20}},            {16, {2, 6, 18, 22}},
            {18, {4, 20}},            {20, {2, 8, 12, 16, 22}}, {22, {6, 10, 14, 18}},    {24, {2, 8, 12, 16, 22}},
            {26, {4, 20}},            {28, {2, 6, 18, 22}},     {30, {4, 20}},            {32, {2, 6, 18, 22}},
            {34, {4, 20}},            {36, {2, 6, 18, 22}},     {38, {4, 10, 14, 20}},    {40, {2, 8, 12, 16, 22}},
            {42, {6, 10, 14, 18}},
        };
        // The rows hold exactly 76 dots. One more would make at() throw; one fewer would leave a
        // point at (0, 0), drawn as a stray dot in the cell's corner.
        std::array<QPoint, 76> points{};
        size_t next = 0;
        for (const DotRow &row : rows) {
            for (int x : row.Xs)
                points.at(next++) = QPoint(x, row.Y);
        }
        return points;
    }();
    return dots;
}

CSegmentClock::CSegmentClock(QWidget *parent)
    : QWidget(parent)
    , DotColor(10, 10, 10)
    , SegmentColor(255, 255, 128)
    , CellColor(50, 103, 74)
{
    // The strips between the cells and a blank text show the control's own erased background.
    setAutoFillBackground(true);
}

CSegmentClock::~CSegmentClock() = default;

void CSegmentClock::SetText(const QString &text)
{
    m_text = text.toUtf8();
    update();
}

QString CSegmentClock::Text() const
{
    return QString::fromUtf8(m_text);
}

void CSegmentClock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QByteArray text = m_text;
    m_cellX = 0;
    m_cellY = 0;
    for (char c : text) {
        switch (GlyphOf(c)) {
        case ClockGlyph::Segments:
            DrawCell(painter);
            DrawSegments(painter, SegmentsOf(c));
            break;
        case ClockGlyph::Separator:
            DrawSeparator(painter);
            break;
        case ClockGlyph::Blank:
            break;
        }
        // Blank bytes move on too: "1 2" has its digits at x 0 and 60, and a character of three
        // UTF-8 bytes leaves three empty cells.
        m_cellX += CellPitch;
    }
}

// The fill spans x -1 to 26 of its cell and the next cell's begins at 29, so a strip two pixels
// wide stays between them. What falls on -1 at the control's top and left edge is clipped.
void CSegmentClock::DrawCell(QPainter &painter) const
{
    // The block (0, 0)-(26, 46) outlined with a 2-pixel pen centred on its edges, all in one
    // colour: one pixel more on every side.
    painter.fillRect(QRect(m_cellX - 1, m_cellY - 1, CellWidth + 2, CellHeight + 2), CellColor);
    painter.setPen(DotColor);
    for (const QPoint &dot : DotTexture())
        painter.drawPoint(dot + QPoint(m_cellX, m_cellY));
}

void CSegmentClock::DrawSegment(QPainter &painter, int segment) const
{
    // A flat-capped 2-pixel line covers its own row or column and the one before it, and stops
    // short of its end point.
    painter.setPen(QPen(SegmentColor, 2, Qt::SolidLine, Qt::FlatCap));
    const QPoint corner(m_cellX, m_cellY);
    for (const QLine &line : SegmentLines(segment))
        painter.drawLine(line.translated(corner));
}

// With the outline each square is 8 by 8 pixels: columns 9 to 16 of the cell, rows 9 to 16 and 29
// to 36.
void CSegmentClock::DrawSeparator(QPainter &painter) const
{
    DrawCell(painter);
    // Filled squares (10, 10)-(16, 16) and (10, 30)-(16, 36) with the same centred 2-pixel outline.
    painter.fillRect(QRect(m_cellX + 10 - 1, m_cellY + 10 - 1, 6 + 2, 6 + 2), SegmentColor);
    painter.fillRect(QRect(m_cellX + 10 - 1, m_cellY + 30 - 1, 6 + 2, 6 + 2), SegmentColor);
}

void CSegmentClock::DrawSegments(QPainter &painter, uint8_t segments) const
{
    // Segment indices in drawing order: f, b, e, c, a, g, d.
    static constexpr int order[] = {5, 1, 4, 2, 0, 6, 3};
    // For '5' (0x6D) this passes over b and e and draws f, c, a, g, d.
    for (int segment : order) {
        if (segments & (1u << segment))
            DrawSegment(painter, segment);
    }
}
