#include "FixedLook.h"
#include "controls/StatusLine.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// A shown status line as wide as the console's.
class StatusLineTest : public testing::Test
{
protected:
    StatusLineTest()
    {
        Line.resize(1158, Line.sizeHint().height());
        Line.show();
    }

    // Pixels of the event's part drawn in a strong red.
    int RedPixels(StatusKind kind)
    {
        QCoreApplication::processEvents();
        const QImage image = Line.grab().toImage();
        const QRect area = Line.EventRect(kind);
        int red = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                red += pixel.red() > 150 && pixel.green() < 80 && pixel.blue() < 80;
            }
        return red;
    }

    void Click(StatusKind kind)
    {
        ASSERT_FALSE(Line.EventRect(kind).isEmpty());
        QTest::mouseClick(&Line, Qt::LeftButton, Qt::NoModifier, Line.EventRect(kind).center());
    }

    FixedLook Look;
    CStatusLine Line;
};

const QString SaveFailure = QString::fromUtf8("定时保存记录失败: 无法在文件夹“/srv/记录”中建立文件：权限不足");
const QString Guard = QString::fromUtf8("请先选择一台时钟");

} // namespace

TEST_F(StatusLineTest, TheReadingAndTheEventsNoLongerOverwriteEachOther)
{
    Line.ShowText(Guard);
    Line.ShowReading(QString::fromUtf8("读取中 3/12 台，未知 0"), 3, 12);
    Line.ShowReading(QString::fromUtf8("读取中 4/12 台，未知 0"), 4, 12);
    EXPECT_EQ(Line.Text(), Guard);
    EXPECT_EQ(Line.ReadingText(), QString::fromUtf8("读取中 4/12 台，未知 0"));
    EXPECT_TRUE(Line.ReadingProgressShown());

    // The reading's outcome stays beside a newer event, and both are on the line, side by side.
    Line.ShowReading(QString::fromUtf8("读取完成：12 台，未知 1，用时 3.1 秒"), 12, -1);
    Line.ShowText(QString::fromUtf8("所选时钟的IP地址不可用"));
    EXPECT_FALSE(Line.ReadingProgressShown());
    EXPECT_EQ(Line.ReadingText(), QString::fromUtf8("读取完成：12 台，未知 1，用时 3.1 秒"));
    EXPECT_EQ(Line.Text(), QString::fromUtf8("所选时钟的IP地址不可用"));
    EXPECT_TRUE(Line.Text(StatusKind::Notice) == Line.Text()); // a plain event goes with a newer one
    EXPECT_FALSE(Line.EventRect(StatusKind::Notice).isEmpty());

    // With room to spare, each is drawn whole: a write summary beside a guard and the reading.
    const QString summary = QString::fromUtf8("发送完成：1 台，成功 1，失败 0");
    Line.ShowProgress(summary, 1, 1);
    Line.ShowText(summary, StatusKind::Writing);
    Line.ShowText(Guard);
    for (const StatusKind kind : {StatusKind::Writing, StatusKind::Notice})
        EXPECT_EQ(Line.ShownText(kind), Line.Text(kind)) << static_cast<int>(kind);

    Line.ClearReading();
    EXPECT_TRUE(Line.ReadingText().isEmpty());
}

TEST_F(StatusLineTest, AFailureStaysInRedUntilANewerEventOfItsKindOrAClick)
{
    Line.ShowText(SaveFailure, StatusKind::Saving, true);
    Line.ShowReading(QString::fromUtf8("读取中 1/12 台，未知 0"), 1, 12);
    Line.ShowText(Guard);
    EXPECT_EQ(Line.Text(), Guard);
    EXPECT_EQ(Line.Text(StatusKind::Saving), SaveFailure);
    EXPECT_TRUE(Line.IsFailure(StatusKind::Saving));
    EXPECT_GT(RedPixels(StatusKind::Saving), 20);
    EXPECT_EQ(RedPixels(StatusKind::Notice), 0);

    // A newer save replaces it, and a save that worked is an ordinary event.
    Line.ShowText(QString::fromUtf8("定时保存记录 /srv/记录/20261214083000.xls"), StatusKind::Saving);
    EXPECT_FALSE(Line.IsFailure(StatusKind::Saving));
    EXPECT_EQ(Line.Text(StatusKind::Saving), QString::fromUtf8("定时保存记录 /srv/记录/20261214083000.xls"));
    EXPECT_TRUE(Line.Text(StatusKind::Notice).isEmpty()); // the older plain event went with it

    // A click tells the line that the operator has seen the failure.
    Line.ShowText(SaveFailure, StatusKind::Saving, true);
    Click(StatusKind::Saving);
    EXPECT_TRUE(Line.Text(StatusKind::Saving).isEmpty());
}

TEST_F(StatusLineTest, AWriteSummaryStaysClickableUntilTheNextRun)
{
    QSignalSpy activated(&Line, &CStatusLine::Activated);
    const QString summary = QString::fromUtf8("发送完成：12 台，成功 11，失败 1");
    Line.ShowProgress(QString::fromUtf8("正在发送：12 台，已完成 3，成功 3，失败 0"), 3, 12);
    Line.ShowText(Guard); // during the run: the progress keeps its place beside it
    Line.ShowProgress(QString::fromUtf8("正在发送：12 台，已完成 4，成功 4，失败 0"), 4, 12);
    EXPECT_EQ(Line.Text(StatusKind::Notice), Guard);
    EXPECT_TRUE(Line.ProgressShown());
    EXPECT_EQ(Line.ProgressValue(), 4);

    Line.ShowText(summary, StatusKind::Writing, true);
    Line.ShowText(SaveFailure, StatusKind::Saving, true);
    Line.ShowText(Guard);
    Line.ShowReading(QString::fromUtf8("读取中 1/12 台，未知 0"), 1, 12);
    EXPECT_EQ(Line.Text(StatusKind::Writing), summary);
    EXPECT_FALSE(Line.ProgressShown());
    Click(StatusKind::Writing);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(Line.Text(StatusKind::Writing), summary); // a click opens the results; the summary stays
    Click(StatusKind::Notice);
    EXPECT_EQ(activated.count(), 1);

    Line.ShowProgress(QString::fromUtf8("正在发送：1 台，已完成 0，成功 0，失败 0"), 0, 1);
    EXPECT_NE(Line.Text(StatusKind::Writing), summary);
}

TEST_F(StatusLineTest, ATextCutShortShowsWholeInItsTooltip)
{
    const QString longFailure = SaveFailure + QString(200, QChar(u'长'));
    Line.ShowText(longFailure, StatusKind::Saving, true);
    const QRect area = Line.EventRect(StatusKind::Saving);
    ASSERT_FALSE(area.isEmpty());
    EXPECT_LE(area.right(), Line.width());
    QHelpEvent help(QEvent::ToolTip, area.center(), Line.mapToGlobal(area.center()));
    QCoreApplication::sendEvent(&Line, &help);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == longFailure; }));
    QToolTip::hideText();
}

TEST_F(StatusLineTest, TheWatchsSummaryStaysBesideNewerEventsUntilTheNextOneOrItsRemoval)
{
    const QString summary = QString::fromUtf8("告警 3 台（未确认 2）");
    Line.ShowText(summary, StatusKind::Alarms);
    Line.ShowText(Guard);
    Line.ShowText(QString::fromUtf8("定时保存记录 /srv/记录/20261214083000.xls"), StatusKind::Saving);
    EXPECT_EQ(Line.Text(StatusKind::Alarms), summary);
    EXPECT_TRUE(Line.Text(StatusKind::Notice).isEmpty()); // a plain event still goes with a newer one
    EXPECT_FALSE(Line.IsFailure(StatusKind::Alarms));
    EXPECT_EQ(RedPixels(StatusKind::Alarms), 0);

    // A click on it asks for the alarms; it stays.
    QSignalSpy alarms(&Line, &CStatusLine::AlarmsActivated);
    QSignalSpy writes(&Line, &CStatusLine::Activated);
    Click(StatusKind::Alarms);
    EXPECT_EQ(alarms.count(), 1);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(Line.Text(StatusKind::Alarms), summary);

    Line.ShowText(QString::fromUtf8("告警 3 台（未确认 0）"), StatusKind::Alarms);
    EXPECT_EQ(Line.Text(StatusKind::Alarms), QString::fromUtf8("告警 3 台（未确认 0）"));
    EXPECT_EQ(Line.Text(StatusKind::Saving), QString()); // the newer summary took the plain event away

    // Removing it takes nothing else away.
    Line.ShowText(Guard);
    Line.Remove(StatusKind::Alarms);
    EXPECT_TRUE(Line.Text(StatusKind::Alarms).isEmpty());
    EXPECT_EQ(Line.Text(), Guard);
}
