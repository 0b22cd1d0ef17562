#include "FixedLook.h"
#include "controls/ColorListCtrl.h"
#include "controls/SegmentClock.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

// Pictures for a person to look at: the grid focused and unfocused, and the clock. They are
// written into the test's build folder.

namespace {

QString PicturePath(const QString &name)
{
    return QDir(QStringLiteral(CONTROLS_PICTURE_DIR)).filePath(name);
}

void FillLikeTheConsole(CColorListCtrl &grid)
{
    const QStringList headings{"IP地址", "编号", "位置", "楼层", "时间", "亮度"};
    const std::vector<uint8_t> percents{22, 10, 22, 10, 20, 12};
    ASSERT_EQ(grid.InsertColumns(&headings, &percents), 0);
    for (int row = 0; row < 8; ++row) {
        const QStringList texts{QString("127.0.0.%1").arg(row + 1), QString::number(row + 1),
                                "一号楼大厅", QString("%1F").arg(row % 4 + 1),
                                row == 5 ? QString("未知") : QString("09:0%1:00").arg(row), "3"};
        ASSERT_EQ(grid.AddRow(&texts, unsigned(-1)), row);
        for (int column = 0; column < 6; ++column) {
            const bool unknown = row == 5 && column == 4;
            grid.SetCellBackColor(column % 2 ? LIGHTBLUE : LIGHTGRAY, row, column);
            grid.SetCellTextColor(unknown ? RED : (column % 2 ? BLUE : BLACK), row, column);
        }
    }
}

} // namespace

TEST(ControlPictures, GridAndClockAreWrittenAsPng)
{
    FixedLook look;
    QWidget window;
    window.resize(560, 260);
    auto *grid = new CColorListCtrl(20, &window);
    grid->setGeometry(0, 0, 540, 200);
    auto *other = new QLineEdit(&window);
    other->setGeometry(0, 220, 200, 24);
    FillLikeTheConsole(*grid);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Focused: row 2 has the focus, row 4 is selected as well.
    grid->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->GetRowRect(2).center());
    grid->SelectRow(4, 1);
    const QImage focused = grid->grab().toImage();

    other->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([other] { return other->hasFocus(); }));
    const QImage unfocused = grid->grab().toImage();

    QImage both(focused.width(), focused.height() + 8 + unfocused.height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        QPainter painter(&both);
        painter.drawImage(0, 0, focused);
        painter.drawImage(0, focused.height() + 8, unfocused);
    }
    EXPECT_TRUE(both.save(PicturePath("grid-focused-unfocused.png")));

    // What the grid pictures must show, probed near each cell's top left corner (clear of its text).
    const auto probe = [grid](const QImage &image, int row, int column) {
        const QRect cell = grid->GetCellRect(row, column, false);
        return image.pixelColor(grid->viewport()->mapTo(grid, cell.topLeft() + QPoint(2, 1)));
    };
    const auto hasRed = [grid](const QImage &image, int row, int column) {
        const QRect cell = grid->GetCellRect(row, column, false);
        const QRect area(grid->viewport()->mapTo(grid, cell.topLeft()), cell.size());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) == GetPaletteColor(RED))
                    return true;
        return false;
    };
    EXPECT_EQ(probe(focused, 0, 0), GetPaletteColor(LIGHTGRAY));
    EXPECT_EQ(probe(focused, 0, 1), GetPaletteColor(LIGHTBLUE));
    EXPECT_EQ(probe(focused, 2, 3), GetPaletteColor(DEF_SELBACKGROUND)); // the focus row
    EXPECT_EQ(probe(focused, 4, 3), GetPaletteColor(DEF_SELBACKGROUND)); // the selected row
    EXPECT_EQ(probe(unfocused, 2, 3), GetPaletteColor(DEF_DESELBACKGROUND)); // drawn for the focus change
    EXPECT_EQ(probe(unfocused, 4, 3), GetPaletteColor(DEF_DESELBACKGROUND));
    EXPECT_TRUE(hasRed(focused, 5, 4)); // "未知" in red
    EXPECT_TRUE(hasRed(unfocused, 5, 4));
    EXPECT_FALSE(hasRed(focused, 6, 4));

    CSegmentClock clock;
    clock.resize(240, 48);
    clock.SetText("12.34.56");
    const QImage clockPicture = clock.grab().toImage();
    EXPECT_TRUE(clockPicture.save(PicturePath("clock-12.34.56.png")));
    // "1" lights b and c only; "2" lights a, b, d, e, g; the separator shows its two squares.
    const auto lit = [&](int cell, int x, int y) {
        return clockPicture.pixelColor(cell * CSegmentClock::CellPitch + x, y) == clock.SegmentColor;
    };
    EXPECT_TRUE(lit(0, 20, 13));  // b of "1"
    EXPECT_TRUE(lit(0, 20, 33));  // c of "1"
    EXPECT_FALSE(lit(0, 13, 4));  // a of "1"
    EXPECT_FALSE(lit(0, 4, 33));  // e of "1"
    EXPECT_TRUE(lit(1, 13, 4));   // a of "2"
    EXPECT_TRUE(lit(1, 4, 33));   // e of "2"
    EXPECT_TRUE(lit(1, 13, 40));  // d of "2"
    EXPECT_FALSE(lit(1, 20, 33)); // c of "2"
    EXPECT_TRUE(lit(2, 12, 12));  // the separator's upper square
    EXPECT_TRUE(lit(2, 12, 32));  // and its lower one
    EXPECT_FALSE(lit(2, 12, 22));
}
