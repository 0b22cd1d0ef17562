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

    CSegmentClock clock;
    clock.resize(240, 48);
    clock.SetText("12.34.56");
    EXPECT_TRUE(clock.grab().toImage().save(PicturePath("clock-12.34.56.png")));
}
