/*
 * Paints a segment clock into an image and checks single pixels by exact colour. Paint renders a
 * text, At turns a cell number and a point in the cell into image coordinates, and LitSegments
 * probes one pixel per segment to name the lit ones. Cells are 27 pixels wide and 47 high and
 * repeat every 30 pixels, which leaves a strip of background between them. The fixture holds the
 * fixed look, on which the expected background depends.
 */
#include "FixedLook.h"
#include "controls/SegmentClock.h"

#include <QImage>

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

const QRgb Dot = qRgb(10, 10, 10);
const QRgb Segment = qRgb(255, 255, 128);
const QRgb Cell = qRgb(50, 103, 74);
const QRgb Background = TestColors::Window.rgb();

// A point on the middle line of each segment a to g, away from its ends and from the dots.
const QPoint SegmentProbes[7] = {{13, 4}, {20, 13}, {20, 33}, {13, 40}, {4, 33}, {4, 13}, {13, 22}};

// The clock showing text, painted into an image.
QImage Paint(const QString &text, QSize size = QSize(340, 50))
{
    // The clock is never shown; grab renders a hidden widget too. The default width of 340 holds
    // eleven cells, the last of which ends at 10 * 30 + 27 = 327.
    CSegmentClock clock;
    clock.resize(size);
    clock.SetText(text);
    return clock.grab().toImage();
}

QRgb At(const QImage &image, int cell, QPoint point)
{
    return image.pixel(cell * CSegmentClock::CellPitch + point.x(), point.y());
}

// Which of the segment probes of one cell show the segment colour, as letters a to g.
std::string LitSegments(const QImage &image, int cell)
{
    std::string lit;
    for (int segment = 0; segment < 7; ++segment) {
        const QRgb pixel = At(image, cell, SegmentProbes[segment]);
        // A probe must show either the segment colour or the cell colour. Anything else, such as a
        // dot or the background, fails here instead of counting as unlit.
        if (pixel == Segment)
            lit += char('a' + segment);
        else
            EXPECT_EQ(pixel, Cell) << "cell " << cell << " segment " << char('a' + segment);
    }
    return lit;
}

// Every pixel of the slot of one cell, gap included, shows the control's background.
void ExpectBlankSlot(const QImage &image, int cell)
{
    for (int y = 0; y < image.height(); ++y) {
        // The slot begins one pixel left of its cell: for cell 1 it runs from x = 29 to 58. For
        // cell 0 that pixel would be -1, so negative values are skipped.
        for (int x = cell * CSegmentClock::CellPitch - 1; x < (cell + 1) * CSegmentClock::CellPitch - 1; ++x) {
            if (x >= 0 && image.pixel(x, y) != Background) {
                ADD_FAILURE() << "slot " << cell << " painted at " << x << "," << y;
                // One painted pixel is enough; going on could report hundreds for the same slot.
                return;
            }
        }
    }
}

class SegmentClockTest : public testing::Test
{
protected:
    FixedLook m_look;
};

} // namespace

TEST_F(SegmentClockTest, DigitsAndMinusLightTheirSegments)
{
    const QImage image = Paint("0123456789-", QSize(340, 50));
    // The index is both the cell and the place in the text, so entry 10 is the minus, with the
    // middle segment alone. The 6 has its top bar, the 9 its bottom bar, and the 7 has no upper
    // left segment.
    const char *expected[] = {"abcdef", "bc",      "abdeg",  "abcdg",   "bcfg", "acdfg",
                              "acdefg", "abc",     "abcdefg", "abcdfg", "g"};
    for (int cell = 0; cell < 11; ++cell)
        EXPECT_EQ(LitSegments(image, cell), expected[cell]) << "cell " << cell;
}

TEST_F(SegmentClockTest, TimeTextShowsSixDigitsAndTwoSeparators)
{
    const QImage image = Paint("12.34.56", QSize(260, 50));
    // A null entry marks a separator, here cells 2 and 5.
    const char *expected[] = {"bc", "abdeg", nullptr, "abcdg", "bcfg", nullptr, "acdfg", "acdefg"};
    for (int cell = 0; cell < 8; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(At(image, cell, {0, 0}), Cell);
        EXPECT_EQ(At(image, cell, {25, 45}), Cell);
        // The strip between this cell and the next keeps the control's background.
        EXPECT_EQ(At(image, cell, {28, 20}), Background);
        if (expected[cell]) {
            EXPECT_EQ(LitSegments(image, cell), expected[cell]);
        } else {
            // A separator lights two spots, at y = 13 and y = 33, and shows plain cell colour
            // between them and beside them.
            EXPECT_EQ(At(image, cell, {13, 13}), Segment);
            EXPECT_EQ(At(image, cell, {13, 33}), Segment);
            EXPECT_EQ(At(image, cell, {13, 23}), Cell);
            EXPECT_EQ(At(image, cell, {4, 13}), Cell);
        }
    }
    // Unlit segments keep their dots; lit ones cover them.
    EXPECT_EQ(At(image, 0, {6, 2}), Dot);
    // Cell 0 holds a 1, whose segments a and f are off, so the dots there stay visible while b
    // covers the one at 22,4. In cell 1 the 2 lights a but not f.
    EXPECT_EQ(At(image, 0, {2, 12}), Dot);
    EXPECT_EQ(At(image, 0, {22, 4}), Segment);
    EXPECT_EQ(At(image, 1, {6, 2}), Segment);
    EXPECT_EQ(At(image, 1, {2, 12}), Dot);
    // The last cell ends at x = 236.
    EXPECT_EQ(image.pixel(236, 20), Cell);
    EXPECT_EQ(image.pixel(237, 20), Background);
    EXPECT_EQ(image.pixel(100, 47), Background);
}

TEST_F(SegmentClockTest, SeparatorCellShowsTheWholeDotTexture)
{
    const QImage image = Paint(".", QSize(40, 50));
    std::set<std::pair<int, int>> dots;
    for (const QPoint &dot : DotTexture()) {
        dots.insert({dot.x(), dot.y()});
        EXPECT_EQ(image.pixel(dot), Dot) << dot.x() << "," << dot.y();
    }
    // The set drops duplicates, so this proves 76 different dots. The pixel count below then
    // proves that no dot is painted beyond those listed.
    EXPECT_EQ(dots.size(), 76u);
    int dotPixels = 0;
    for (int y = 0; y < 47; ++y) {
        for (int x = 0; x < 27; ++x)
            dotPixels += image.pixel(x, y) == Dot;
    }
    EXPECT_EQ(dotPixels, 76);
}

TEST_F(SegmentClockTest, DotTextureIsSymmetric)
{
    std::set<std::pair<int, int>> dots;
    for (const QPoint &dot : DotTexture())
        dots.insert({dot.x(), dot.y()});
    for (const auto &[x, y] : dots) {
        // The texture mirrors about x = 12 and y = 22: a dot at 6,2 needs partners at 18,2 and
        // 6,42.
        EXPECT_EQ(dots.count({24 - x, y}), 1u) << x << "," << y;
        EXPECT_EQ(dots.count({x, 44 - y}), 1u) << x << "," << y;
    }
}

TEST_F(SegmentClockTest, OtherBytesLeaveTheirSlotBlank)
{
    struct Case
    {
        const char *Name;
        QString Text;
        int DigitCell; // where the 2 after the blank lands
    };
    // Slots are counted in UTF-8 bytes, not characters, so the two-byte character blanks cells 1
    // and 2 and the 2 lands in cell 3. Its literal is split because a hex escape would otherwise
    // take in the digit 2.
    const Case cases[] = {
        {"letter", "1A2", 2},
        {"space", "1 2", 2},
        {"colon", "1:2", 2},
        {"two-byte character", QString::fromUtf8("1\xC3\xA9" "2"), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage image = Paint(c.Text);
        EXPECT_EQ(LitSegments(image, 0), "bc");
        for (int cell = 1; cell < c.DigitCell; ++cell)
            ExpectBlankSlot(image, cell);
        EXPECT_EQ(LitSegments(image, c.DigitCell), "abdeg");
    }
}

TEST_F(SegmentClockTest, EmptyTextPaintsNothing)
{
    const QImage image = Paint("");
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != Background) {
                ADD_FAILURE() << "painted at " << x << "," << y;
                return;
            }
        }
    }
}

TEST_F(SegmentClockTest, SetTextKeepsTheText)
{
    CSegmentClock clock;
    EXPECT_TRUE(clock.Text().isEmpty());
    clock.SetText("09.05.07");
    EXPECT_EQ(clock.Text(), "09.05.07");
}

TEST_F(SegmentClockTest, CellsBelowAShortControlAreCut)
{
    // At a height of 20 the probes of segments a and b, at y = 4 and 13, are still inside the
    // image. They must be lit as usual, so the cell is cut off and not scaled down.
    const QImage image = Paint("8", QSize(40, 20));
    EXPECT_EQ(image.height(), 20);
    EXPECT_EQ(image.pixel(13, 4), Segment);
    EXPECT_EQ(image.pixel(20, 13), Segment);
}
