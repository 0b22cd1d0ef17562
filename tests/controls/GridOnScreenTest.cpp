/*
 * Shows a real grid in an active window, drives it by clicks, focus changes, scrolling and sent
 * events, and reads back its rectangles, painted pixels and tooltips. The fixture builds a new
 * window for each test, with sizes that put the column edges at x 120, 200 and 300. Tests move the
 * focus with FocusGrid and FocusElsewhere, paint through GrabViewport, and compare colours with
 * ExpectOnlyColours and CountColour. Expected palette colours go through Rgb, so they follow
 * whatever GetPaletteColor answers at that moment.
 */
#include "FixedLook.h"
#include "controls/ColorListCtrl.h"
#include "controls/GridGeometry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// Counts the rows it draws, to see which focus changes repaint rows.
class CountingGrid : public CColorListCtrl
{
public:
    using CColorListCtrl::CColorListCtrl;
    // Mutable because drawRow is const. A test sets it to 0 once pending paints are done and later
    // reads how many rows were drawn since.
    mutable int RowsDrawn = 0;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++RowsDrawn;
        // The base call keeps the picture the same as the plain grid's, so the pixel tests can run
        // on this class as well.
        CColorListCtrl::drawRow(painter, option, index);
    }
};

// Gives the colour in the form QImage::pixel returns, so the two compare directly.
QRgb Rgb(int32_t paletteIndex)
{
    return GetPaletteColor(paletteIndex).rgb();
}

// A shown, active window holding a grid of three columns (120, 80 and 100 pixels) and five rows,
// and an edit field to take the focus away from it.
class GridOnScreen : public testing::Test
{
protected:
    // An ASSERT that fails in SetUp makes GoogleTest skip the test body, so the tests can take the
    // window, columns and rows for granted.
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(440, 260);
        m_grid = new CountingGrid(20, m_window.get());
        // The grid must have its width before InsertColumns, which turns percents into pixels from
        // the outer width: (420 - 20) * 30 / 100 = 120, then 80 and 100.
        m_grid->setGeometry(0, 0, 420, 200);
        m_other = new QLineEdit(m_window.get());
        m_other->setGeometry(0, 220, 200, 24);

        const QStringList headings{"IP地址", "编号", "位置"};
        const std::vector<uint8_t> percents{30, 20, 25};
        ASSERT_EQ(m_grid->InsertColumns(&headings, &percents), 0);
        for (int row = 0; row < 5; ++row) {
            const QStringList texts{"W" + QString::number(row), "H", "M"};
            ASSERT_EQ(m_grid->AddRow(&texts, unsigned(-1)), row);
        }
        m_window->show();
        // A widget gets the keyboard focus only in an active window, and the row looks depend on
        // that focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Waits until the focus has arrived. A failed ASSERT returns from this helper alone; the
    // calling test goes on with its next line.
    void FocusGrid()
    {
        m_grid->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_grid->hasFocus(); }));
    }

    void FocusElsewhere()
    {
        // The edit field sits in the same window, so the window stays active and only the focus
        // within it moves.
        m_other->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_other->hasFocus(); }));
    }

    void Click(const QPoint &viewportPoint)
    {
        // The click goes to the viewport because GetRowRect and GetCellRect answer in its
        // coordinates, which start below the header.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, Qt::NoModifier, viewportPoint);
    }

    // The grid as it paints now, in viewport coordinates.
    QImage GrabViewport()
    {
        // Delivers pending layout, scroll and update events first, so that the picture shows the
        // state the test has just set up.
        QCoreApplication::processEvents();
        return m_grid->viewport()->grab().toImage();
    }

    // Every pixel of the rectangle, except on the separator columns, has one of the colours.
    static void ExpectOnlyColours(const QImage &image, const QRect &rect, const std::set<QRgb> &colours,
                                  const std::set<int> &skippedColumns)
    {
        // Both bounds are included, as QRect::bottom() is the last row of pixels: top 20 and
        // height 10 end at 29.
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (skippedColumns.count(x))
                    continue;
                const QRgb pixel = image.pixel(x, y);
                if (!colours.count(pixel)) {
                    // The first wrong pixel is reported and ends the scan, so a bad area gives one
                    // message. ADD_FAILURE is not fatal, so the test itself carries on.
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixel;
                    return;
                }
            }
        }
    }

    // Complements ExpectOnlyColours, which also passes on a cell with no text at all: a count of
    // more than a few pixels shows that letters were drawn.
    static int CountColour(const QImage &image, const QRect &rect, QRgb colour)
    {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += image.pixel(x, y) == colour;
        }
        return count;
    }

    // One pixel left of each column edge. Valid only for the fixture's own widths in an unscrolled
    // view; the scrolling test works out its positions itself.
    std::set<int> SeparatorColumns() const { return {119, 199, 299}; }

    // Declared before the window, so it is built first and destroyed last, and covers the window's
    // whole life.
    FixedLook m_look;
    std::unique_ptr<QWidget> m_window;
    // A child of m_window, as is m_other. The window deletes both, so these pointers are for
    // access only.
    CountingGrid *m_grid = nullptr;
    QLineEdit *m_other = nullptr;
};

} // namespace

TEST_F(GridOnScreen, RowAndCellRectanglesFollowTheColumns)
{
    const QRect row = m_grid->GetRowRect(2);
    EXPECT_EQ(row.left(), 0);
    EXPECT_EQ(row.width(), 300);
    EXPECT_GT(row.height(), 0);
    EXPECT_EQ(m_grid->GetRowRect(1).bottom() + 1, row.top());

    // With true the rectangle spans the full column and row; with false it loses one pixel on each
    // side, so left 120 and width 80 become 121 and 78.
    EXPECT_EQ(m_grid->GetCellRect(2, 1, true), QRect(120, row.top(), 80, row.height()));
    EXPECT_EQ(m_grid->GetCellRect(2, 1, false), QRect(121, row.top() + 1, 78, row.height() - 2));
    // Slot 4 lies two past the last column. Such slots repeat the last width of 100, so slot 3
    // starts at 300 and slot 4 at 400.
    EXPECT_EQ(m_grid->GetCellRect(2, 4, true), QRect(400, row.top(), 100, row.height()));
    EXPECT_TRUE(m_grid->GetRowRect(5).isNull());
}

TEST_F(GridOnScreen, RowRectangleMovesWithHorizontalScrolling)
{
    // Makes the content 120 + 80 + 400 = 600 pixels wide in a grid of 420, which gives the scroll
    // bar a range to move in.
    m_grid->header()->resizeSection(2, 400);
    QCoreApplication::processEvents();
    ASSERT_GE(m_grid->horizontalScrollBar()->maximum(), 50);
    m_grid->horizontalScrollBar()->setValue(50);
    // Rectangles follow the scrolled view: the row starts at 0 - 50 and column 1 at 120 - 50 = 70.
    EXPECT_EQ(m_grid->GetRowRect(0).left(), -50);
    EXPECT_EQ(m_grid->GetCellRect(0, 1, true).left(), 70);
}

TEST_F(GridOnScreen, ClickRemembersTheRowUnderThePoint)
{
    // Two values stand for no row: 10000 before the first click and -1 after a click below the
    // last row.
    EXPECT_EQ(m_grid->SelectedRow, 10000);
    Click(m_grid->GetRowRect(3).center());
    EXPECT_EQ(m_grid->SelectedRow, 3);
    const QRect last = m_grid->GetRowRect(4);
    // The point 10 pixels under the last row must still lie in the viewport, or the next click
    // would prove nothing.
    ASSERT_LT(last.bottom() + 10, m_grid->viewport()->height());
    Click(QPoint(50, last.bottom() + 10));
    EXPECT_EQ(m_grid->SelectedRow, -1);
    Click(m_grid->GetRowRect(1).center());
    EXPECT_EQ(m_grid->SelectedRow, 1);
}

TEST_F(GridOnScreen, ContextMenuRequestReachesTheHandler)
{
    QPoint received(-1, -1);
    int calls = 0;
    m_grid->SetContextMenuHandler([&](const QPoint &global) {
        received = global;
        ++calls;
    });
    const QPoint local(30, 10), global(530, 410);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, global);
    // sendEvent returns only after delivery, so the handler's count can be checked at once. The
    // two points differ, which shows that the handler gets the global one.
    QCoreApplication::sendEvent(m_grid->viewport(), &event);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, global);
}

TEST_F(GridOnScreen, HasDrawnOnceARowIsPainted)
{
    CColorListCtrl fresh(20);
    fresh.resize(200, 100);
    EXPECT_FALSE(fresh.HasDrawn);
    const QStringList headings{"a"};
    const std::vector<uint8_t> percents{50};
    fresh.InsertColumns(&headings, &percents);
    // grab() paints the widget although it was never shown. Painting the header and an empty view
    // leaves HasDrawn false; it takes a row to set it.
    fresh.grab();
    EXPECT_FALSE(fresh.HasDrawn);
    const QStringList texts{"x"};
    fresh.AddRow(&texts, unsigned(-1));
    fresh.grab();
    EXPECT_TRUE(fresh.HasDrawn);
}

TEST_F(GridOnScreen, NormalRowsShowEachCellsOwnColours)
{
    struct Cell
    {
        int Column;
        int32_t Back;
        int32_t Text;
    };
    const Cell cells[] = {{0, RED, WHITE}, {1, YELLOW, BLUE}, {2, LIGHTBLUE, BROWN}};
    for (const Cell &cell : cells) {
        ASSERT_EQ(m_grid->SetCellBackColor(cell.Back, 1, cell.Column), 1);
        ASSERT_EQ(m_grid->SetCellTextColor(cell.Text, 1, cell.Column), 1);
    }
    // Column 3 has no heading, yet the row keeps a colour slot for it, so the setter accepts it.
    ASSERT_EQ(m_grid->SetCellBackColor(MANGENTA, 1, 3), 1);
    FocusElsewhere();

    const QImage image = GrabViewport();
    for (const Cell &cell : cells) {
        SCOPED_TRACE(cell.Column);
        const QRect outer = m_grid->GetCellRect(1, cell.Column, true);
        // Passes only if the text is drawn without smoothing, since a blended edge pixel would be
        // a third colour.
        ExpectOnlyColours(image, outer, {Rgb(cell.Back), Rgb(cell.Text)}, SeparatorColumns());
        EXPECT_GT(CountColour(image, m_grid->GetCellRect(1, cell.Column, false), Rgb(cell.Text)), 5);
        // This corner pixel belongs to the border that the inner rectangle leaves out, so the
        // background must cover the full cell.
        EXPECT_EQ(image.pixel(outer.topLeft()), Rgb(cell.Back));
    }
    // The slot past the last column is filled too, as wide as the last column.
    ExpectOnlyColours(image, m_grid->GetCellRect(1, 3, true), {Rgb(MANGENTA)}, {});
    // A row whose colours were never set: DEF_TEXT on DEF_BACKGROUND.
    ExpectOnlyColours(image, m_grid->GetCellRect(2, 0, true), {Rgb(DEF_BACKGROUND), Rgb(DEF_TEXT)},
                      SeparatorColumns());
    EXPECT_GT(CountColour(image, m_grid->GetCellRect(2, 0, false), Rgb(DEF_TEXT)), 5);
}

TEST_F(GridOnScreen, SelectedRowTakesTheInactiveLookWhileUnfocused)
{
    // Colours of the row's own that the selection has to override: any red or white left in the
    // picture fails the check below.
    for (int column = 0; column < 3; ++column) {
        m_grid->SetCellBackColor(RED, 2, column);
        m_grid->SetCellTextColor(WHITE, 2, column);
    }
    ASSERT_EQ(m_grid->SelectRow(2, 1), 1);
    FocusElsewhere();

    const QImage image = GrabViewport();
    const QRect row = m_grid->GetRowRect(2);
    ExpectOnlyColours(image, row, {Rgb(DEF_DESELBACKGROUND), Rgb(DEF_DESELTEXT)}, SeparatorColumns());
    for (int column = 0; column < 3; ++column)
        EXPECT_GT(CountColour(image, m_grid->GetCellRect(2, column, false), Rgb(DEF_DESELTEXT)), 5) << column;
}

TEST_F(GridOnScreen, FocusRowShowsTheFocusLookAndAnotherSelectedRowTheSelectedLook)
{
    FocusGrid();
    Click(m_grid->GetRowRect(1).center());
    ASSERT_EQ(m_grid->currentIndex().row(), 1);
    const QImage focused = GrabViewport();
    const QRect row = m_grid->GetRowRect(1);
    // The frame inverts the background under it channel by channel; a channel of 200 would become
    // 55.
    const QRgb frame = qRgb(255 - qRed(Rgb(DEF_SELBACKGROUND)), 255 - qGreen(Rgb(DEF_SELBACKGROUND)),
                            255 - qBlue(Rgb(DEF_SELBACKGROUND)));
    // The inner rectangle of column 1 covers x 121 to 198 without the row's top and bottom lines,
    // so neither frame dots nor separators fall into it.
    ExpectOnlyColours(focused, m_grid->GetCellRect(1, 1, false), {Rgb(DEF_SELBACKGROUND), Rgb(DEF_SELTEXT)}, {});
    EXPECT_GT(CountColour(focused, m_grid->GetCellRect(1, 0, false), Rgb(DEF_SELTEXT)), 5);
    for (const QPoint &dot : FocusFramePixels(row)) {
        // Dots on a separator column are left out, because the separator is expected there. That
        // includes the whole right edge of the row, x 299.
        if (SeparatorColumns().count(dot.x()) == 0) {
            EXPECT_EQ(focused.pixel(dot), frame) << dot.x() << "," << dot.y();
        }
    }

    // Selecting another row leaves the focus where it is: that row shows the selected look.
    ASSERT_EQ(m_grid->SelectRow(3, 1), 1);
    const QImage selected = GrabViewport();
    const QRect other = m_grid->GetRowRect(3);
    ExpectOnlyColours(selected, other, {Rgb(DEF_SELBACKGROUND), Rgb(DEF_SELTEXT)}, SeparatorColumns());
    // Row 3 has the same background as the focus row but no frame, which is how the two looks are
    // told apart.
    EXPECT_EQ(selected.pixel(FocusFramePixels(other).front()), Rgb(DEF_SELBACKGROUND));
    EXPECT_EQ(selected.pixel(FocusFramePixels(row).front()), frame);
}

TEST_F(GridOnScreen, SeparatorsAreDottedOneLeftOfEachColumnEdge)
{
    const QImage image = GrabViewport();
    const QRgb ink = Rgb(DEF_DESELTEXT), gap = qRgb(255, 255, 255);
    for (int x : SeparatorColumns()) {
        // The dashes count from the top of the viewport, not from each row, and run on through the
        // empty space below the rows.
        for (int y = 0; y < image.height(); ++y) {
            const QRgb expected = SeparatorPixelIsInk(y) ? ink : gap;
            if (image.pixel(x, y) != expected) {
                ADD_FAILURE() << "separator " << x << " at y " << y;
                break;
            }
        }
    }
    // No horizontal lines and nothing beside the separators below the rows.
    const int below = m_grid->GetRowRect(4).bottom() + 5;
    for (int x : {118, 120, 200, 300, 350})
        EXPECT_EQ(image.pixel(x, below), Rgb(DEF_BACKGROUND)) << x;
}

TEST_F(GridOnScreen, SeparatorsMoveWithScrollingAndStopAtTheClientEdge)
{
    m_grid->header()->resizeSection(2, 400);
    QCoreApplication::processEvents();
    m_grid->horizontalScrollBar()->setValue(50);
    const QImage image = GrabViewport();
    const int below = m_grid->GetRowRect(4).bottom() + 1;
    // Picks a y with ink close under the last row. From a gap, one dash length further is ink
    // again: with runs of three, y 4 moves to 7.
    const int inkY = SeparatorPixelIsInk(below) ? below : below + SeparatorDashLength;
    EXPECT_EQ(image.pixel(69, inkY), Rgb(DEF_DESELTEXT));
    EXPECT_EQ(image.pixel(149, inkY), Rgb(DEF_DESELTEXT));
    // The first separator stood here before scrolling, so a line that had not moved would show up.
    EXPECT_EQ(image.pixel(119, inkY), Rgb(DEF_BACKGROUND));
    // The last column reaches past the client edge: no line for it, none at its scrolled edge.
    ASSERT_LT(image.width(), 550);
    for (int x = 150; x < image.width(); ++x)
        EXPECT_EQ(image.pixel(x, inkY), Rgb(DEF_BACKGROUND)) << x;
}

TEST_F(GridOnScreen, FocusIntoTheOwnHeaderRepaintsNoRows)
{
    FocusGrid();
    Click(m_grid->GetRowRect(1).center());
    // Uses up the paints still due from the click, which would otherwise be counted as caused by
    // the focus change.
    m_grid->viewport()->repaint();
    QCoreApplication::processEvents();

    m_grid->RowsDrawn = 0;
    m_grid->header()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(m_grid->header()->hasFocus());
    // Two passes, so that an update queued by an event of the first pass is also painted and
    // counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_grid->RowsDrawn, 0);

    // Leaving for another widget repaints the focus and selected rows.
    FocusGrid();
    QCoreApplication::processEvents();
    m_grid->RowsDrawn = 0;
    FocusElsewhere();
    // Waits instead of checking once, as the repaint arrives with a later paint event.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_grid->RowsDrawn > 0; }));
}

TEST_F(GridOnScreen, FocusBackFromElsewhereRepaintsTheSelectedRowActive)
{
    ASSERT_EQ(m_grid->SelectRow(2, 1), 1);
    FocusElsewhere();
    const QRect row = m_grid->GetRowRect(2);
    // Two pixels right and one down from the corner is inside the row's outermost pixels, so no
    // frame dot can be hit by mistake.
    EXPECT_EQ(GrabViewport().pixel(row.left() + 2, row.top() + 1), Rgb(DEF_DESELBACKGROUND));
    FocusGrid();
    EXPECT_EQ(GrabViewport().pixel(row.left() + 2, row.top() + 1), Rgb(DEF_SELBACKGROUND));
}

TEST_F(GridOnScreen, OnFocusLossTheFocusRowTakesTheInactiveSelectionLookEvenWhenNotSelected)
{
    FocusGrid();
    Click(m_grid->GetRowRect(1).center());
    ASSERT_EQ(m_grid->SelectRow(3, 1), 1); // the selection moves on, the focus row stays at 1
    ASSERT_FALSE(m_grid->RowIsSelected(1));
    FocusElsewhere();

    // The row drawn for the focus change, and the selected row as usual.
    const QImage image = GrabViewport();
    for (const int row : {1, 3})
        ExpectOnlyColours(image, m_grid->GetRowRect(row), {Rgb(DEF_DESELBACKGROUND), Rgb(DEF_DESELTEXT)},
                          SeparatorColumns());
    // Row 0 is neither the focus row nor selected, so it must keep its plain background.
    EXPECT_EQ(image.pixel(m_grid->GetCellRect(0, 1, false).topLeft()), Rgb(DEF_BACKGROUND));

    // A later repaint of the whole view keeps the look until the focus comes back.
    m_grid->viewport()->update();
    const QImage later = GrabViewport();
    ExpectOnlyColours(later, m_grid->GetRowRect(1), {Rgb(DEF_DESELBACKGROUND), Rgb(DEF_DESELTEXT)}, SeparatorColumns());
}

TEST_F(GridOnScreen, ATextThatDoesNotFitEndsInAnEllipsisAndShowsWholeInItsTooltip)
{
    const QString ellipsis = QString(QChar(0x2026));
    const struct
    {
        const char *Text;
        int ColumnWidth;
        bool Fits;
    } cases[] = {
        {"192.168.100.200", 40, false},
        {"10.20.30.40", 50, false},
        {"10.20.30.40", 200, true},
        {"H", 40, true},
    };
    for (const auto &c : cases) {
        m_grid->header()->resizeSection(1, c.ColumnWidth);
        m_grid->SetItemText(0, 1, QString::fromUtf8(c.Text));
        const QString shown = m_grid->CellDisplayText(0, 1);
        if (c.Fits) {
            EXPECT_EQ(shown, QString::fromUtf8(c.Text)) << c.Text;
            EXPECT_TRUE(m_grid->CellToolTip(0, 1).isEmpty()) << c.Text;
            continue;
        }
        // The start of the text, then the mark: never a cut piece that reads as another address.
        ASSERT_TRUE(shown.endsWith(ellipsis)) << c.Text << " shows " << shown.toStdString();
        // chopped(1) takes off the ellipsis, which is a single QChar. A display of "192.1…" would
        // leave "192.1", which the full text does start with.
        EXPECT_TRUE(QString::fromUtf8(c.Text).startsWith(shown.chopped(1))) << shown.toStdString();
        // The measured width includes the ellipsis and must fit between the cell's borders: a
        // column of 40 pixels leaves 38.
        EXPECT_LE(m_grid->fontMetrics().horizontalAdvance(shown), m_grid->GetCellRect(0, 1, false).width());
        EXPECT_EQ(m_grid->CellToolTip(0, 1), QString::fromUtf8(c.Text));

        const QRect cell = m_grid->GetCellRect(0, 1, true);
        QHelpEvent help(QEvent::ToolTip, cell.center(), m_grid->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(m_grid->viewport(), &help);
        // QToolTip holds one text for the whole application, so it can be read without finding the
        // tip's window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == QString::fromUtf8(c.Text); })) << c.Text;
        QToolTip::hideText();
    }
}
