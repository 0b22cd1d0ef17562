#include "CommandRecorder.h"
#include "ConsoleFixture.h"
#include "GuiWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

class ConsoleKeysTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        SetClocks({"127.0.0.10", "127.0.0.11"});
        Select(1);
        QApplication::setActiveWindow(&Console);
    }

    // Enter typed into a widget, as the keyboard delivers it: to the focused widget first.
    void EnterIn(QWidget *widget)
    {
        widget->setFocus();
        ASSERT_TRUE(WaitUntil([widget] { return widget->hasFocus(); }));
        QTest::keyClick(widget, Qt::Key_Return);
        WaitForWrites();
    }

    // The object numbers that the recorded launches wrote.
    std::vector<std::string> WrittenObjects() const
    {
        std::vector<std::string> objects;
        for (const CommandRecorder::Event &launch : recorder.Launches())
            objects.push_back(launch.Arguments.at(3));
        return objects;
    }

    CommandRecorder recorder;
};

std::string Object(int n)
{
    return "1.3.6.1.4.1.12.807.3.1.1.2." + std::to_string(n) + ".0";
}

} // namespace

TEST_F(ConsoleKeysTest, EnterInASettingsFieldSendsThatFieldsSetting)
{
    Type(1021, "12");
    Type(1022, "5");
    Type(1023, "30");
    Type(1026, "60");
    Type(1037, "19:00:00");
    TypeAddress(1041, {"10", "1", "1", "1"});
    TypeAddress(1042, {"10", "2", "2", "2"});
    TypeAddress(1043, {"10", "3", "3", "3"});
    const struct
    {
        int Field;
        int AddressPart; // -1 for an edit; else the part of the address control that has the focus
        int Object;
    } cases[] = {
        {1021, -1, 21}, {1022, -1, 19}, {1023, -1, 19}, {1026, -1, 18}, {1037, -1, 20},
        {1041, 0, 8},   {1041, 3, 8},   {1042, 2, 9},   {1043, 1, 6},
    };
    for (const auto &c : cases) {
        recorder.Events.clear();
        QWidget *target = c.AddressPart < 0 ? Console.Control(c.Field) : Console.AddressControl(c.Field).Field(c.AddressPart);
        EnterIn(target);
        EXPECT_EQ(WrittenObjects(), std::vector<std::string>{Object(c.Object)}) << c.Field << " part " << c.AddressPart;
        EXPECT_EQ(Console.Grid().RowCount(), 2) << c.Field; // "新  建" was not pressed
    }
    EXPECT_TRUE(qobject_cast<QPushButton *>(Console.Control(1016))->isDefault());
}

TEST_F(ConsoleKeysTest, EnterElsewhereDoesNothing)
{
    CommandButtonTable.CommandText[0] = "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1";
    for (int id : {1000, 1018, 1019, 1035}) {
        recorder.Events.clear();
        const bool checked = Console.IsChecked(id);
        EnterIn(Console.Control(id));
        EXPECT_TRUE(recorder.Events.empty()) << id;
        EXPECT_EQ(Console.IsChecked(id), checked) << id;
        EXPECT_EQ(Console.Grid().RowCount(), 2) << id; // the grid keeps its rows
    }
    EXPECT_TRUE(qobject_cast<QPushButton *>(Console.Control(1016))->isDefault());
}

TEST_F(ConsoleKeysTest, EnterAsksBeforeARunToAllClocks)
{
    CommandButtonTable.CommandText[0] = "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 2";
    Console.SetButtonCaption(1001, " 夜间亮度 "); // padded, as a workbook may hold it
    TypeAddress(1042, {"10", "2", "2", "2"});
    Check(1019, true);
    enum Answer { Ok, Cancel, EnterKey };
    const struct
    {
        const char *Name;
        int Button;
        int AddressPart; // -1: Enter on the focused button; else in this part of field 1042
        Answer Reply;
        const char *Question;
        size_t Launches;
    } cases[] = {
        {"button, 确定", 1001, -1, Ok, "向全部 2 台时钟发送 夜间亮度？", 2},
        {"button, 取消", 1001, -1, Cancel, "向全部 2 台时钟发送 夜间亮度？", 0},
        {"button, Enter in the question", 1001, -1, EnterKey, "向全部 2 台时钟发送 夜间亮度？", 0},
        {"field, 确定", 1031, 3, Ok, "向全部 2 台时钟发送 备服务器地址？", 2},
        {"field, 取消", 1031, 0, Cancel, "向全部 2 台时钟发送 备服务器地址？", 0},
    };
    MessageBox::SetRecording(false); // the real question box
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Offscreen has no window manager to give the console back its activation after the box.
        QApplication::setActiveWindow(&Console);
        recorder.Events.clear();
        QString question;
        bool cancelIsDefault = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            question = box->text();
            cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
            if (c.Reply == EnterKey) {
                QWidget *focus = QApplication::focusWidget();
                QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, Qt::Key_Return);
            } else {
                QTest::mouseClick(box->button(c.Reply == Ok ? QMessageBox::Ok : QMessageBox::Cancel), Qt::LeftButton);
            }
        });
        EnterIn(c.AddressPart < 0 ? Console.Control(c.Button) : Console.AddressControl(1042).Field(c.AddressPart));
        EXPECT_EQ(question, QString::fromUtf8(c.Question));
        EXPECT_TRUE(cancelIsDefault);
        EXPECT_EQ(recorder.Launches().size(), c.Launches);
        EXPECT_EQ(Console.Grid().RowCount(), 2); // "新  建" was not pressed
    }

    // A click goes at once, as it always did.
    MessageBox::SetRecording(true);
    recorder.Events.clear();
    Press(1001);
    WaitForWrites();
    EXPECT_EQ(recorder.Launches().size(), 2u);
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}

TEST_F(ConsoleKeysTest, EnterOnAFocusedWriteButtonPressesIt)
{
    CommandButtonTable.CommandText[0] = "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 2";
    Type(1021, "9");
    const struct
    {
        int Button;
        int Object;
    } cases[] = {{1001, 21}, {1020, 21}};
    for (const auto &c : cases) {
        recorder.Events.clear();
        EnterIn(Console.Control(c.Button));
        EXPECT_EQ(WrittenObjects(), std::vector<std::string>{Object(c.Object)}) << c.Button;
    }
    // Not while it is disabled (a command button without a command).
    Console.DisableButton(1002);
    recorder.Events.clear();
    QTest::keyClick(Console.Control(1002), Qt::Key_Return);
    ProcessEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(recorder.Events.empty());
}
