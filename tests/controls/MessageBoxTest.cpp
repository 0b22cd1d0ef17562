/*
 * Checks a question box in its two modes. In the first test Ask blocks in a real modal box, so a
 * timer started beforehand reads and answers the box from within its event loop. In the second
 * test a Recording is in force: Ask returns a preset answer at once and its text joins a list that
 * TakeRecorded hands over. Recordings nest by scope, so the innermost living one decides the mode
 * and the answer.
 */
#include "controls/MessageBox.h"
#include "controls/ToolkitTranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include <gtest/gtest.h>

TEST(MessageBoxQuestion, AsksWithOkAndCancelAndCancelIsTheDefault)
{
    // The button texts compared below are Chinese and come from Qt's own translation, which must
    // be installed before a box is made.
    ASSERT_TRUE(ToolkitTranslation::Install(*qApp))
        << "qtbase_zh_CN.qm in " << qPrintable(ToolkitTranslation::Folder());
    const QString question = QString::fromUtf8("向全部 500 台时钟发送 夜间亮度？");
    const auto click = [](QMessageBox::StandardButton which) {
        return [which](QMessageBox &box) { QTest::mouseClick(box.button(which), Qt::LeftButton); };
    };
    // Keys as the keyboard delivers them: to the box's focus widget.
    const auto key = [](Qt::Key which) {
        return [which](QMessageBox &box) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && box.isAncestorOf(focus) ? focus : &box, which);
        };
    };
    const struct
    {
        const char *Name;
        std::function<void(QMessageBox &)> Answer;
        bool Expected;
    } cases[] = {
        {"确定", click(QMessageBox::Ok), true},
        {"取消", click(QMessageBox::Cancel), false},
        {"Enter", key(Qt::Key_Return), false},
        {"Esc", key(Qt::Key_Escape), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QString title, text;
        QStringList buttons;
        bool cancelIsDefault = false;
        // Must be started before Ask, which returns only once the box is answered. The captured
        // locals therefore outlive the call.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            // The ampersand marks the shortcut letter and is not part of the visible text.
            for (QAbstractButton *button : box->buttons())
                buttons << button->text().remove(QLatin1Char('&'));
            cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
            // Comes last, because the answer closes the box.
            c.Answer(*box);
        });
        EXPECT_EQ(MessageBox::Ask(question), c.Expected);
        EXPECT_EQ(title, QString::fromUtf8("NTP子钟管理软件"));
        EXPECT_EQ(text, question);
        // The order of the buttons depends on the platform style, so both lists are sorted before
        // they are compared.
        buttons.sort();
        QStringList expected{QString::fromUtf8("确定"), QString::fromUtf8("取消")};
        expected.sort();
        EXPECT_EQ(buttons, expected);
        EXPECT_TRUE(cancelIsDefault);
    }
}

TEST(MessageBoxRecording, EachRecordingEndsAsItBeganWhateverTheTestDidMeanwhile)
{
    // Drops texts left by earlier tests, which would otherwise show up in the list compared at the
    // end.
    MessageBox::TakeRecorded();
    {
        MessageBox::Recording outer;
        MessageBox::SetRecordedAnswer(false);
        {
            MessageBox::Recording inner;
            MessageBox::SetRecordedAnswer(true);
            EXPECT_TRUE(MessageBox::Ask(QStringLiteral("inner")));
        }
        // Back to the outer recording and its answer.
        EXPECT_FALSE(MessageBox::Ask(QStringLiteral("outer")));
        {
            // Real boxes for a while: one is answered here with Esc, which is 取消.
            MessageBox::Recording realBoxes(false);
            QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
            EXPECT_FALSE(MessageBox::Ask(QStringLiteral("real")));
        }
        MessageBox::Show(QStringLiteral("recorded again"));
    }
    // "real" is absent because a real box took that question. The others stand in the order asked,
    // across both recordings.
    EXPECT_EQ(MessageBox::TakeRecorded(), (QStringList{"inner", "outer", "recorded again"}));
    // After the last recording the answer is the default again.
    MessageBox::Recording fresh;
    EXPECT_TRUE(MessageBox::Ask(QStringLiteral("fresh")));
    MessageBox::TakeRecorded();
}
