/*
 * Checks the grid's rules without showing a window: palette lookup, the choice of a row's look,
 * the geometry functions, and the results of the row and column calls. The palette, look and
 * geometry tests call free functions with tables of cases. The row and column tests build a
 * CColorListCtrl, add columns first and rows after them, and read the outcome back through the
 * grid's getters. Some reach past the grid to its row model through Rows(), to make rows that have
 * no colour record or to clear rows behind its back.
 */
#include "FixedLook.h"
#include "controls/ColorListCtrl.h"
#include "controls/ColorRowModel.h"
#include "controls/GridGeometry.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <climits>
#include <gtest/gtest.h>
#include <set>

namespace {

// Numbers the texts from 0, so that a cell's text tells its column: Texts(3) gives t0, t1 and t2,
// and an "h" prefix gives headings.
QStringList Texts(int count, const QString &prefix = "t")
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << prefix + QString::number(i);
    return texts;
}

// Returns void because ASSERT needs that. A failure ends only this helper, and the test goes on
// with the columns missing.
void AddColumns(CColorListCtrl &grid, int count)
{
    const QStringList headings = Texts(count, "h");
    const std::vector<uint8_t> percents(static_cast<size_t>(count), 10);
    ASSERT_EQ(grid.InsertColumns(&headings, &percents), 0);
}

// Reads the rows from top to bottom, so one comparison covers both the order and the number of
// rows.
QStringList FirstColumn(const CColorListCtrl &grid)
{
    QStringList texts;
    for (int row = 0; row < grid.RowCount(); ++row)
        texts << grid.GetItemText(row, 0);
    return texts;
}

// Walks all slots of the record, including those past the last column, which must start in the
// default colours too.
bool HasFreshColours(const RowColors &colors)
{
    for (int slot = 0; slot < colors.SlotCount; ++slot) {
        if (colors.BackColors[slot] != DEF_BACKGROUND || colors.TextColors[slot] != DEF_TEXT)
            return false;
    }
    return true;
}

} // namespace

// Covers the desktop colours, the fixed ones, and indexes outside the palette. The latter give the
// same colour as DARKGREEN instead of failing, down to the extremes of int32_t.
TEST(GridPalette, IndexGivesItsColour)
{
    FixedLook look;
    struct Case
    {
        const char *Name;
        int32_t Index;
        QColor Expected;
    };
    const QColor darkGreen(0, 128, 0);
    const Case cases[] = {
        {"DEF_BACKGROUND is the active base", DEF_BACKGROUND, TestColors::ActiveBase},
        {"DEF_TEXT is the active text", DEF_TEXT, TestColors::ActiveText},
        {"DEF_SELBACKGROUND is the active highlight", DEF_SELBACKGROUND, TestColors::ActiveHighlight},
        {"DEF_SELTEXT is the active highlighted text", DEF_SELTEXT, TestColors::ActiveHighlightedText},
        {"DEF_DESELBACKGROUND is the inactive highlight", DEF_DESELBACKGROUND, TestColors::InactiveHighlight},
        {"DEF_DESELTEXT is the inactive text", DEF_DESELTEXT, TestColors::InactiveText},
        {"BLACK", BLACK, QColor(0, 0, 0)},
        {"BLUE", BLUE, QColor(0, 0, 255)},
        {"GREEN", GREEN, QColor(0, 255, 0)},
        {"CYAN", CYAN, QColor(0, 255, 255)},
        {"RED", RED, QColor(255, 0, 0)},
        {"MANGENTA", MANGENTA, QColor(255, 0, 255)},
        {"YELLOW", YELLOW, QColor(255, 255, 0)},
        {"WHITE", WHITE, QColor(255, 255, 255)},
        {"DARKBLUE", DARKBLUE, QColor(0, 0, 128)},
        {"DARKGREEN", DARKGREEN, darkGreen},
        {"BLUEGREEN", BLUEGREEN, QColor(0, 128, 128)},
        {"BROWN", BROWN, QColor(128, 0, 0)},
        {"PURPUR", PURPUR, QColor(128, 0, 128)},
        {"OLIV", OLIV, QColor(128, 128, 0)},
        {"DARKGRAY", DARKGRAY, QColor(128, 128, 128)},
        {"LIGHTGRAY", LIGHTGRAY, QColor(192, 192, 192)},
        {"LIGHTBLUE", LIGHTBLUE, QColor(166, 202, 240)},
        {"DARKWHITE", DARKWHITE, QColor(255, 251, 240)},
        {"MIDDLEGRAY", MIDDLEGRAY, QColor(160, 160, 164)},
        {"one past the palette", 25, darkGreen},
        {"minus one", -1, darkGreen},
        {"large index", 1000000, darkGreen},
        {"largest index", INT32_MAX, darkGreen},
        {"smallest index", INT32_MIN, darkGreen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Compares by rgb() because QColor's own comparison also looks at how the colour is
        // specified, not just at the red, green and blue shown.
        EXPECT_EQ(GetPaletteColor(c.Index).rgb(), c.Expected.rgb());
    }
}

// Changes the application palette twice and looks the colour up after each change; a colour
// remembered from the first call would fail the second check.
TEST(GridPalette, DesktopColoursAreReadAtEveryCall)
{
    FixedLook look;
    QPalette palette = FixedLook::TestPalette();
    const QColor first(1, 2, 3), second(4, 5, 6);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, first);
    QApplication::setPalette(palette);
    EXPECT_EQ(GetPaletteColor(DEF_DESELBACKGROUND).rgb(), first.rgb());
    palette.setColor(QPalette::Inactive, QPalette::Highlight, second);
    QApplication::setPalette(palette);
    EXPECT_EQ(GetPaletteColor(DEF_DESELBACKGROUND).rgb(), second.rgb());
}

// Runs ChooseRowLook through every mix of the three action flags and three states, 8 * 8 = 64
// calls, and compares each with the one table row that fits.
TEST(GridLook, ChosenFromTheActionTable)
{
    // The rows of the action table; -1 stands for "any".
    enum ActionKind { IncludesFocus, SelectWithoutFocus, Neither };
    // One line of the table: the three int fields are 0, 1 or -1, and Look is the answer when Kind
    // and all three fit.
    struct Rule
    {
        ActionKind Kind;
        int ControlFocused;
        int RowHasFocus;
        int RowHighlighted;
        RowLook Look;
    };
    // With ODA_FOCUS and an unfocused control, a row gets the inactive look even if it is not
    // highlighted; with the other actions such a row is Normal. A selection action without
    // ODA_FOCUS ignores which row has the focus.
    const Rule rules[] = {
        {IncludesFocus, 0, -1, -1, RowLook::InactiveSelection},
        {IncludesFocus, 1, 1, -1, RowLook::Focus},
        {IncludesFocus, 1, 0, 1, RowLook::Selected},
        {IncludesFocus, 1, 0, 0, RowLook::Normal},
        {SelectWithoutFocus, 1, -1, 1, RowLook::Selected},
        {SelectWithoutFocus, 0, -1, 1, RowLook::InactiveSelection},
        {SelectWithoutFocus, -1, -1, 0, RowLook::Normal},
        {Neither, 0, -1, 1, RowLook::InactiveSelection},
        {Neither, 0, -1, 0, RowLook::Normal},
        {Neither, 1, 1, -1, RowLook::Focus},
        {Neither, 1, 0, 1, RowLook::Selected},
        {Neither, 1, 0, 0, RowLook::Normal},
    };
    // The focus flag wins: ODA_SELECT | ODA_FOCUS counts as IncludesFocus. ODA_DRAWENTIRE changes
    // nothing, so alone it falls under Neither, just like 0.
    auto kindOf = [](unsigned action) {
        if (action & ODA_FOCUS)
            return IncludesFocus;
        return (action & ODA_SELECT) ? SelectWithoutFocus : Neither;
    };
    auto matches = [](int rule, bool value) { return rule == -1 || rule == int(value); };

    const unsigned actions[] = {0,
                                ODA_DRAWENTIRE,
                                ODA_SELECT,
                                ODA_FOCUS,
                                ODA_SELECT | ODA_FOCUS,
                                ODA_DRAWENTIRE | ODA_SELECT,
                                ODA_DRAWENTIRE | ODA_FOCUS,
                                ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS};
    for (unsigned action : actions) {
        for (int bits = 0; bits < 8; ++bits) {
            // Each bit is one state. For example, bits 5 means the control is focused, the row
            // lacks the focus and is highlighted; with ODA_SELECT that fits the first
            // SelectWithoutFocus rule and gives Selected.
            const bool focused = bits & 1, rowFocus = bits & 2, highlighted = bits & 4;
            SCOPED_TRACE(testing::Message() << "action " << action << " focused " << focused << " row focus "
                                            << rowFocus << " highlighted " << highlighted);
            int matching = 0;
            for (const Rule &rule : rules) {
                if (rule.Kind == kindOf(action) && matches(rule.ControlFocused, focused)
                    && matches(rule.RowHasFocus, rowFocus) && matches(rule.RowHighlighted, highlighted)) {
                    ++matching;
                    EXPECT_EQ(ChooseRowLook(action, focused, rowFocus, highlighted), rule.Look);
                }
            }
            // Guards the table itself: a gap would give 0 here and two overlapping rules 2, either
            // of which would make the comparison above worthless.
            EXPECT_EQ(matching, 1);
        }
    }
}

// Places a colour slot from the column widths and a left origin, here 5. Slot 2 starts at 5 + 120
// + 80 = 205. Slot 5 lies three past the start of the last column, so it starts at 205 + 3 * 100 =
// 505.
TEST(GridGeometry, SlotsPastTheLastColumnRepeatItsWidth)
{
    struct Case
    {
        const char *Name;
        std::vector<int> Widths;
        int Slot;
        int Left;
        int Width;
    };
    // Without columns there is no width to repeat, and a negative slot has no place. Both give the
    // origin with a width of 0.
    const Case cases[] = {
        {"first column", {120, 80, 100}, 0, 5, 120},
        {"last column", {120, 80, 100}, 2, 205, 100},
        {"first slot past the columns", {120, 80, 100}, 3, 305, 100},
        {"third slot past the columns", {120, 80, 100}, 5, 505, 100},
        {"no columns", {}, 4, 5, 0},
        {"negative slot", {120}, -1, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const SlotSpan span = ColumnSlotSpan(c.Widths, 5, c.Slot);
        EXPECT_EQ(span.Left, c.Left);
        EXPECT_EQ(span.Width, c.Width);
    }
}

// The share is (outer width - 20) * percent / 100 without the fraction: 99 * 50 / 100 is 49.5 and
// gives 49. Percents above 100 are not cut back, so 255 percent of 100 pixels is 255.
TEST(GridGeometry, ColumnWidthIsAShareOfTheOuterWidthLessTwenty)
{
    struct Case
    {
        const char *Name;
        int OuterWidth;
        uint8_t Percent;
        int Expected;
    };
    // A width of 10 would leave -10 pixels to share out; the result is 0 and not -5.
    const Case cases[] = {
        {"whole", 420, 100, 400},
        {"truncated", 420, 33, 132},
        {"truncated down", 119, 50, 49},
        {"zero percent", 420, 0, 0},
        {"over a hundred percent", 120, 255, 255},
        {"narrower than twenty pixels", 10, 50, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ColumnWidthFromPercent(c.OuterWidth, c.Percent), c.Expected);
    }
}

// Each line stands one pixel left of its column's right edge, moved left by the scroll value. The
// list ends at the first edge that reaches the client's right edge.
TEST(GridGeometry, SeparatorsStopAtTheClientEdge)
{
    struct Case
    {
        const char *Name;
        std::vector<int> Widths;
        int Scroll;
        int ClientRight;
        std::vector<int> Expected;
    };
    // An edge equal to the client edge already ends the list: the third edge at 300 gets no line
    // with a client of 300. A line left of the view stays in the list, as with 120 - 130 - 1 =
    // -11.
    const Case cases[] = {
        {"all inside", {120, 80, 100}, 0, 400, {119, 199, 299}},
        {"edge exactly at the client edge", {120, 80, 100}, 0, 300, {119, 199}},
        {"a column past the edge ends the lines", {120, 300, 10}, 0, 400, {119}},
        {"scrolled", {120, 80, 100}, 50, 400, {69, 149, 249}},
        {"scrolled past the first column", {120, 80, 100}, 130, 400, {-11, 69, 169}},
        {"no columns", {}, 0, 400, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SeparatorPositions(c.Widths, c.Scroll, c.ClientRight), c.Expected);
    }
}

// Three pixels of ink, then three of gap, starting with ink at 0. Ten offsets cover one full
// period of six and the start of the next gap.
TEST(GridGeometry, SeparatorDotsComeInRunsOfThree)
{
    const bool expected[] = {true, true, true, false, false, false, true, true, true, false};
    for (int offset = 0; offset < 10; ++offset) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(SeparatorPixelIsInk(offset), expected[offset]);
    }
}

// A dot is an edge pixel whose x + y is even, counted in absolute coordinates and not from the
// rectangle's corner. So the corner (-3, 10), with sum 7, stays empty and (-3, 11), with sum 8,
// gets a dot.
TEST(GridGeometry, FocusFrameDotsEveryOtherEdgePixel)
{
    const QRect rect(-3, 10, 6, 4); // x -3 to 2, y 10 to 13
    const std::vector<QPoint> pixels = FocusFramePixels(rect);
    std::set<std::pair<int, int>> dots;
    for (const QPoint &p : pixels)
        dots.insert({p.x(), p.y()});
    // A set drops duplicates, so equal sizes prove that no pixel is listed twice, such as a corner
    // that belongs to two edges. Here both are 8.
    EXPECT_EQ(dots.size(), pixels.size());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const bool onEdge = x == rect.left() || x == rect.right() || y == rect.top() || y == rect.bottom();
            const bool expected = onEdge && ((x + y) % 2 == 0);
            EXPECT_EQ(dots.count({x, y}) == 1, expected) << x << "," << y;
        }
    }
    // A rectangle without width has no edge pixels, so the list is empty.
    EXPECT_TRUE(FocusFramePixels(QRect(0, 0, 0, 5)).empty());
}

// A grid built with 20 takes 19 texts and refuses 20. A refused call returns -1 and adds no row;
// an accepted one returns the new row's index.
TEST(GridRows, CapacityLimitsTheTextsOfARow)
{
    CColorListCtrl grid(20);
    AddColumns(grid, 19);
    const QStringList nineteen = Texts(19), twenty = Texts(20), none;

    EXPECT_EQ(grid.AddRow(&nineteen, unsigned(-1)), 0);
    EXPECT_EQ(grid.GetItemText(0, 18), "t18");
    EXPECT_EQ(grid.AddRow(&twenty, unsigned(-1)), -1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.AddRow(nullptr, unsigned(-1)), -1);
    EXPECT_EQ(grid.RowCount(), 1);

    // An empty list is not the same as a null one: it adds a row whose cells read as empty texts.
    EXPECT_EQ(grid.AddRow(&none, unsigned(-1)), 1);
    for (int column = 0; column < 19; ++column)
        EXPECT_TRUE(grid.GetItemText(1, column).isEmpty());
}

// A position below the row count inserts before that row, and any other appends. With three rows,
// 3 and 7 both give index 3; unsigned(-1) is the largest unsigned value and so appends as well.
TEST(GridRows, PositionInsertsOrAppends)
{
    struct Case
    {
        const char *Name;
        unsigned Position;
        QStringList Expected;
    };
    const Case cases[] = {
        {"top", 0, {"X", "A", "B", "C"}},
        {"middle", 2, {"A", "B", "X", "C"}},
        {"at the row count", 3, {"A", "B", "C", "X"}},
        {"past the row count", 7, {"A", "B", "C", "X"}},
        {"minus one", unsigned(-1), {"A", "B", "C", "X"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        CColorListCtrl grid(20);
        AddColumns(grid, 2);
        for (const char *text : {"A", "B", "C"}) {
            const QStringList texts{text};
            grid.AddRow(&texts, unsigned(-1));
        }
        const QStringList texts{"X", "x2"};
        const int index = grid.AddRow(&texts, c.Position);
        // The returned index must be the place where the row really went, not the position asked
        // for: 7 comes back as 3.
        EXPECT_EQ(index, c.Expected.indexOf("X"));
        EXPECT_EQ(FirstColumn(grid), c.Expected);
        EXPECT_EQ(grid.GetItemText(index, 1), "x2");
    }
}

// Adds a second row above a selected one. The selection moves with its row from 0 to 1, and the
// new row at 0 takes over neither the selection nor the focus.
TEST(GridRows, NewRowStartsInDefaultColoursAndUnselected)
{
    CColorListCtrl grid(20);
    AddColumns(grid, 3);
    const QStringList texts = Texts(3);
    grid.AddRow(&texts, unsigned(-1));
    grid.SelectRow(0, 1);
    const int index = grid.AddRow(&texts, 0);

    const RowColors *colors = grid.GetRowColors(index);
    ASSERT_NE(colors, nullptr);
    // The record has as many slots as the grid's capacity of 20, though only three columns exist.
    EXPECT_EQ(colors->SlotCount, 20);
    EXPECT_EQ(colors->SavedItemData, 0);
    EXPECT_TRUE(HasFreshColours(*colors));
    EXPECT_FALSE(grid.RowIsSelected(index));
    EXPECT_NE(grid.currentIndex().row(), index);
    EXPECT_EQ(grid.FirstSelectedRow(), 1);
}

// A colour setter returns 1 if the row has a record with a slot for the column, and 0 otherwise.
// Slots count here, not columns: column 19 is accepted in a grid of three.
TEST(GridRows, ColourSettersRefuseCellsWithoutASlot)
{
    struct Case
    {
        const char *Name;
        int Row;
        int Column;
        int Expected;
    };
    const Case cases[] = {
        {"first cell", 0, 0, 1},
        {"last slot", 0, 19, 1},
        {"slot past the capacity", 0, 20, 0},
        {"negative column", 0, -1, 0},
        {"row without record", 1, 0, 0},
        {"row past the end", 2, 0, 0},
        {"negative row", -1, 0, 0},
    };
    for (bool background : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << (background ? "background: " : "text: ") << c.Name);
            // A new grid for each case, so a colour stored by one case can't be taken for the
            // result of the next.
            CColorListCtrl grid(20);
            AddColumns(grid, 3);
            const QStringList texts = Texts(3);
            grid.AddRow(&texts, unsigned(-1));
            grid.Rows().InsertRow(grid.RowCount(), QStringList{"foreign"}); // a row without a colour record

            const int32_t index = 99; // no palette colour; stored as given
            // The setters don't check the colour index: 99 is kept in the record, and it is
            // GetPaletteColor that deals with unknown indexes when asked.
            const int result = background ? grid.SetCellBackColor(index, c.Row, c.Column)
                                          : grid.SetCellTextColor(index, c.Row, c.Column);
            EXPECT_EQ(result, c.Expected);
            const RowColors *colors = grid.GetRowColors(0);
            ASSERT_NE(colors, nullptr);
            EXPECT_EQ(grid.GetRowColors(1), nullptr);
            if (c.Expected == 1) {
                EXPECT_EQ((background ? colors->BackColors : colors->TextColors)[c.Column], index);
                // The other array must still hold its default, so a setter that wrote to both
                // would be caught.
                EXPECT_EQ((background ? colors->TextColors : colors->BackColors)[c.Column],
                          background ? DEF_TEXT : DEF_BACKGROUND);
            } else {
                EXPECT_TRUE(HasFreshColours(*colors));
            }
        }
    }
}

// With more columns than the capacity, the record gets a slot for each column: 23 instead of 20.
// Slot 22 is then the last one, and 23 is refused.
TEST(GridRows, ColourRecordCoversEveryColumnOfAGridWiderThanItsCapacity)
{
    CColorListCtrl grid(20);
    AddColumns(grid, 23);
    const QStringList texts = Texts(19);
    ASSERT_EQ(grid.AddRow(&texts, unsigned(-1)), 0);
    const RowColors *colors = grid.GetRowColors(0);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->SlotCount, 23);
    EXPECT_TRUE(HasFreshColours(*colors));
    EXPECT_EQ(grid.SetCellBackColor(LIGHTBLUE, 0, 22), 1);
    EXPECT_EQ(grid.SetCellTextColor(BLUE, 0, 22), 1);
    // Read through the pointer taken before the setters ran, so GetRowColors hands out the live
    // record and not a copy.
    EXPECT_EQ(colors->BackColors[22], LIGHTBLUE);
    EXPECT_EQ(colors->TextColors[22], BLUE);
    EXPECT_EQ(grid.SetCellBackColor(LIGHTBLUE, 0, 23), 0);
}

// Valid rows run from 0 to the row count less one; anything else returns 0 and removes nothing.
// After row 1 is gone, C moves up into its place.
TEST(GridRows, DeleteRowRemovesOneRowAndRefusesRowsPastTheEnd)
{
    CColorListCtrl grid(20);
    AddColumns(grid, 1);
    for (const char *text : {"A", "B", "C"}) {
        const QStringList texts{text};
        grid.AddRow(&texts, unsigned(-1));
    }
    EXPECT_EQ(grid.DeleteRow(3), 0);
    EXPECT_EQ(grid.DeleteRow(-1), 0);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.DeleteRow(1), 1);
    EXPECT_EQ(FirstColumn(grid), (QStringList{"A", "C"}));
    // The row that moved up must still have its colour record.
    EXPECT_NE(grid.GetRowColors(1), nullptr);
}

// Puts a row without a record between two normal ones and empties the grid all the same.
TEST(GridRows, DeleteAllRowsEndsEvenOnARowWithoutRecord)
{
    CColorListCtrl grid(20);
    AddColumns(grid, 1);
    const QStringList texts{"A"};
    grid.AddRow(&texts, unsigned(-1));
    grid.Rows().InsertRow(grid.RowCount(), QStringList{"foreign"}); // a row without a colour record
    grid.AddRow(&texts, unsigned(-1));

    // On a row without a record, DeleteRow returns 1 but the row stays, as the count of 3 shows. A
    // loop that calls DeleteRow until the grid is empty would therefore never end on such a row.
    EXPECT_EQ(grid.DeleteRow(1), 1);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.DeleteAllRows(), 1);
    EXPECT_EQ(grid.RowCount(), 0);
    // Emptying a grid that is already empty also returns 1.
    EXPECT_EQ(grid.DeleteAllRows(), 1);
}

// Clear() on the row model goes around DeleteRow and DeleteAllRows, so the records have to be
// freed without the help of either.
TEST(GridRows, RowsClearedBehindTheControlsBackFreeTheirRecords)
{
    // The sanitizer build reports the records if they leak.
    CColorListCtrl grid(20);
    AddColumns(grid, 1);
    const QStringList texts{"A"};
    grid.AddRow(&texts, unsigned(-1));
    grid.AddRow(&texts, unsigned(-1));
    grid.Rows().Clear();
    EXPECT_EQ(grid.RowCount(), 0);
    // Adds a row after the clear and leaves it in place, so the grid is also destroyed while it
    // still holds a record.
    grid.AddRow(&texts, unsigned(-1));
}

// The row gets one text for three columns. Cell (0, 2) was never given a text and can still be
// written, as the column exists.
TEST(GridRows, SetItemTextWritesOnlyExistingCells)
{
    CColorListCtrl grid(20);
    AddColumns(grid, 3);
    const QStringList texts = Texts(1);
    grid.AddRow(&texts, unsigned(-1));
    EXPECT_EQ(grid.SetItemText(0, 2, "late"), 1);
    EXPECT_EQ(grid.GetItemText(0, 2), "late");
    EXPECT_EQ(grid.SetItemText(0, 3, "x"), 0);
    EXPECT_EQ(grid.SetItemText(1, 0, "x"), 0);
    EXPECT_EQ(grid.SetItemText(-1, 0, "x"), 0);
    // Reading a cell that doesn't exist gives an empty text, and the refused writes added neither
    // a column nor a row.
    EXPECT_EQ(grid.GetItemText(0, 3), "");
    EXPECT_EQ(grid.RowCount(), 1);
}

// The second argument selects with 1 and deselects with 0. Selecting row 2 takes the selection
// away from row 1, and no call moves the focus row.
TEST(GridRows, SelectRowKeepsOneSelectedRowAndTheFocusRow)
{
    CColorListCtrl grid(20);
    AddColumns(grid, 2);
    const QStringList texts = Texts(2);
    for (int i = 0; i < 4; ++i)
        grid.AddRow(&texts, unsigned(-1));
    // NoUpdate moves the current row to 3 without selecting it, so the focus and the selection
    // start out apart.
    grid.selectionModel()->setCurrentIndex(grid.model()->index(3, 0), QItemSelectionModel::NoUpdate);

    EXPECT_EQ(grid.SelectRow(-1, 1), 0);
    EXPECT_EQ(grid.SelectRow(4, 1), 0);
    // -1 means that no row is selected, and calls with a row out of range must leave it so.
    EXPECT_EQ(grid.FirstSelectedRow(), -1);
    EXPECT_EQ(grid.SelectRow(1, 1), 1);
    EXPECT_EQ(grid.FirstSelectedRow(), 1);
    EXPECT_EQ(grid.SelectRow(2, 1), 1);
    EXPECT_EQ(grid.FirstSelectedRow(), 2);
    EXPECT_FALSE(grid.RowIsSelected(1));
    EXPECT_EQ(grid.SelectRow(2, 0), 1);
    EXPECT_EQ(grid.FirstSelectedRow(), -1);
    EXPECT_EQ(grid.currentIndex().row(), 3);
}

// The outer width has to be set before the columns are added. From 420, 400 pixels are shared out:
// 10, 25 and 33 percent give 40, 100 and 132.
TEST(GridColumns, WidthsComeFromTheOuterWidthAndHeadingsAreCentred)
{
    CColorListCtrl grid(20);
    grid.resize(420, 200);
    const QStringList headings{"IP地址", "编号", "位置"};
    const std::vector<uint8_t> percents{10, 25, 33};
    ASSERT_EQ(grid.InsertColumns(&headings, &percents), 0);

    ASSERT_EQ(grid.columnCount(), 3);
    const int expectedWidths[] = {40, 100, 132};
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(grid.HeadingText(column), headings[column]);
        EXPECT_EQ(grid.header()->sectionSize(column), expectedWidths[column]);
        EXPECT_EQ(grid.model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                  int(Qt::AlignCenter));
    }
}

// InsertColumns returns 0 on success and 1 when it refuses. With two headings and one percent it
// refuses the whole call, and not even the first column is added.
TEST(GridColumns, MissingListsAreRefused)
{
    CColorListCtrl grid(20);
    const QStringList headings{"a", "b"};
    const std::vector<uint8_t> percents{10, 10}, tooFew{10};
    EXPECT_EQ(grid.InsertColumns(nullptr, &percents), 1);
    EXPECT_EQ(grid.InsertColumns(&headings, nullptr), 1);
    EXPECT_EQ(grid.InsertColumns(&headings, &tooFew), 1);
    EXPECT_EQ(grid.columnCount(), 0);
}

// A second call puts its columns in front of those already there, and the cells move along: "a"
// goes from column 0 to 1, while the new column reads as empty.
TEST(GridColumns, NewColumnsGoBeforeExistingOnes)
{
    CColorListCtrl grid(20);
    grid.resize(220, 100);
    const QStringList first{"A", "B"}, second{"N"};
    const std::vector<uint8_t> firstPercents{10, 20}, secondPercents{50};
    grid.InsertColumns(&first, &firstPercents);
    const QStringList texts{"a", "b"};
    grid.AddRow(&texts, unsigned(-1));

    ASSERT_EQ(grid.InsertColumns(&second, &secondPercents), 0);
    ASSERT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.HeadingText(0), "N");
    EXPECT_EQ(grid.HeadingText(1), "A");
    EXPECT_EQ(grid.HeadingText(2), "B");
    // Of the 220 pixels 200 are shared out, so 50 percent is 100. The older columns keep their 20
    // and 40 pixels after moving one place to the right.
    EXPECT_EQ(grid.header()->sectionSize(0), 100);
    EXPECT_EQ(grid.header()->sectionSize(1), 20);
    EXPECT_EQ(grid.header()->sectionSize(2), 40);
    EXPECT_EQ(grid.GetItemText(0, 0), "");
    EXPECT_EQ(grid.GetItemText(0, 1), "a");
    EXPECT_EQ(grid.GetItemText(0, 2), "b");
}
