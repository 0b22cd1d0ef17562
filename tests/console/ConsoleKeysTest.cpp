#include "CommandRecorder.h"
#include "ConsoleFixture.h"
#include "GuiWait.h"
#include "reading/ReadingController.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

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
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1");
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
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 2");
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
    std::optional<MessageBox::Recording> realBoxes(std::in_place, false); // the real question box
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
    realBoxes.reset();
    recorder.Events.clear();
    Press(1001);
    WaitForWrites();
    EXPECT_EQ(recorder.Launches().size(), 2u);
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}

TEST_F(ConsoleKeysTest, EnterOnAFocusedWriteButtonPressesIt)
{
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 2");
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

namespace {

// The control id that the focus widget belongs to (a field of an address control counts as the control).
int FocusedControl(const CClockAdminDlg &console)
{
    for (QWidget *focus = QApplication::focusWidget(); focus; focus = focus->parentWidget()) {
        bool number = false;
        const int id = focus->objectName().toInt(&number);
        if (number && console.Control(id) == focus)
            return id;
    }
    return 0;
}

// Runs action while a real question box comes up: keeps its text and whether 取消 is its default, and
// presses answer.
struct AskedQuestion
{
    QString Text;
    bool CancelIsDefault = false;
};
AskedQuestion AnswerTheBox(QMessageBox::StandardButton answer, const std::function<void()> &action)
{
    AskedQuestion asked;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        asked.Text = box->text();
        asked.CancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
        box->button(answer)->click();
    });
    poll.start();
    action();
    poll.stop();
    return asked;
}

} // namespace

TEST_F(ConsoleKeysTest, TabMovesThroughTheControlsAsTheyStandOnTheScreen)
{
    // Rows from top to bottom, each from left to right; an address field is one stop. The empty
    // command buttons are disabled by the loader in a real site; here they all take the focus. "告警"
    // (1051) is disabled while watching is off.
    const std::vector<int> screenOrder = {1000, 1001, 1003, 1005, 1007, 1009, 1002, 1004, 1006, 1008, 1010, 1021,
                                          1020, 1022, 1023, 1024, 1041, 1029, 1042, 1031, 1035, 1037, 1034, 1026,
                                          1027, 1043, 1033, 1016, 1017, 1050, 1019, 1011, 1014, 1018, 1015, 1013};
    Console.Control(1000)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([this] { return Console.Control(1000)->hasFocus(); }));
    std::vector<int> forward = {FocusedControl(Console)};
    for (size_t i = 1; i < screenOrder.size() + 1; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.push_back(FocusedControl(Console));
    }
    std::vector<int> expected = screenOrder;
    expected.push_back(1000); // round again
    EXPECT_EQ(forward, expected);

    std::vector<int> backward;
    for (size_t i = 0; i < screenOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        backward.push_back(FocusedControl(Console));
    }
    std::vector<int> reversed(screenOrder.rbegin(), screenOrder.rend());
    EXPECT_EQ(backward, reversed);
}

TEST_F(ConsoleKeysTest, EscStopsAWriteRunAndLeavesTheConsoleOpen)
{
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7");
    Check(1019, true);
    recorder.HoldFrom(2);
    Press(1001);
    ASSERT_TRUE(WaitUntil([this] { return recorder.Holding(); }));
    QTest::keyClick(&Console, Qt::Key_Escape);
    EXPECT_FALSE(Console.Writes().IsRunning());
    EXPECT_TRUE(Console.isVisible());
    EXPECT_TRUE(Console.Control(1001)->isEnabled());
    EXPECT_NE(Caption(1001), BusyCaption);
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}

TEST_F(ConsoleKeysTest, ClosingAsksWithARealBoxWhileAutoSaveIsOnOrARunGoes)
{
    MessageBox::Recording realBoxes(false);
    const QString autoSave = QString::fromUtf8("退出后自动保存将停止。确定退出？");
    const struct
    {
        const char *Name;
        std::function<void(ConsoleKeysTest &)> Close;
    } ways[] = {
        {"Esc", [](ConsoleKeysTest &t) { QTest::keyClick(&t.Console, Qt::Key_Escape); }},
        {"the close box", [](ConsoleKeysTest &t) { t.Console.close(); }},
        {"退出软件", [](ConsoleKeysTest &t) { t.Press(1013); }},
    };
    Check(1018, true);
    for (const auto &way : ways) {
        const AskedQuestion asked = AnswerTheBox(QMessageBox::Cancel, [&] { way.Close(*this); });
        EXPECT_EQ(asked.Text, autoSave) << way.Name;
        EXPECT_TRUE(asked.CancelIsDefault) << way.Name;
        EXPECT_TRUE(Console.isVisible()) << way.Name;
        EXPECT_TRUE(Console.IsChecked(1018)) << way.Name;
    }

    // A reading going: the question says so; 确定 stops it and closes.
    Check(1018, false);
    ToggleReading(Console);
    ASSERT_TRUE(Console.Reading().IsRunning());
    const AskedQuestion reading = AnswerTheBox(QMessageBox::Ok, [&] { Press(1013); });
    EXPECT_EQ(reading.Text, QString::fromUtf8("读取正在进行，退出将停止读取。确定退出？"));
    EXPECT_FALSE(Console.isVisible());
    EXPECT_FALSE(Console.Reading().IsRunning());
}

TEST_F(ConsoleKeysTest, WithNothingToLoseTheConsoleClosesAtOnce)
{
    MessageBox::Recording realBoxes(false); // a box would hold the test: none may come
    Console.close();
    EXPECT_FALSE(Console.isVisible());
}
