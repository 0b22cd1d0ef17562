#pragma once

#include <QByteArray>
#include <QColor>
#include <QLine>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class QPainter;

// The seven segments of a character cell, as bits.
enum SegmentBit : uint8_t {
    SEGMENT_A = 0x01, // top
    SEGMENT_B = 0x02, // upper right
    SEGMENT_C = 0x04, // lower right
    SEGMENT_D = 0x08, // bottom
    SEGMENT_E = 0x10, // lower left
    SEGMENT_F = 0x20, // upper left
    SEGMENT_G = 0x40, // middle
};

// What one byte of the clock's text draws in its cell.
enum class ClockGlyph { Blank, Segments, Separator };

ClockGlyph GlyphOf(char c);
// The lit segments of a digit or '-'; 0 for every other byte.
uint8_t SegmentsOf(char c);
// The three lines of segment 0 (a) to 6 (g), relative to the cell's top-left corner.
const std::array<QLine, 3> &SegmentLines(int segment);
// The dot texture every drawn cell carries, relative to the cell's top-left corner.
const std::array<QPoint, 76> &DotTexture();

// The time display: each byte of its text in a 26 x 46 pixel cell, the cells 30 pixels apart.
class CSegmentClock : public QWidget
{
    Q_OBJECT

public:
    static constexpr int CellPitch = 30;
    static constexpr int CellWidth = 26;
    static constexpr int CellHeight = 46;
    // The width that the cells of a text of characters bytes cover, their one-pixel outline included.
    static constexpr int WidthOf(int characters) { return (characters - 1) * CellPitch + CellWidth + 1; }

    explicit CSegmentClock(QWidget *parent = nullptr);
    ~CSegmentClock() override;

    // Stores the text and repaints the whole control.
    void SetText(const QString &text);
    QString Text() const;

    const QColor DotColor;
    const QColor SegmentColor;
    const QColor CellColor;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DrawCell(QPainter &painter) const;
    void DrawSegment(QPainter &painter, int segment) const;
    void DrawSeparator(QPainter &painter) const;
    void DrawSegments(QPainter &painter, uint8_t segments) const;

    QByteArray m_text; // UTF-8; every byte takes one cell
    int m_cellX = 0;
    int m_cellY = 0;
};
