#include "CommandRecorder.h"
#include "ConsoleFixture.h"
#include "GuiWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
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
