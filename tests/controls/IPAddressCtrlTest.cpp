/*
 * Drives an address control of four edits from outside and checks its texts, its focus and its
 * frame. The first fixture puts the control alone in a window: a test fills the fields, enters
 * one, types or pastes, and then compares the four texts, and for typing also the field that has
 * the focus. The second fixture sets the control between two plain edits, to compare frame pixels
 * and to follow Tab. Both wait in SetUp for an active window, because a widget gets the keyboard
 * focus only in one.
 */
#include "FixedLook.h"
#include "KeyTyping.h"
#include "controls/IPAddressCtrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An address control in a shown, active window.
class AddressTyping : public testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(220, 60);
        m_control = new CIPAddressCtrl(&m_window);
        m_control->setGeometry(10, 10, 180, 24);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // Clearing first means that a short list leaves the remaining fields blank and an empty list
    // blanks all four. The list may hold at most four texts.
    void Fill(const QStringList &fields)
    {
        m_control->ClearAddress();
        for (int i = 0; i < fields.size(); ++i)
            m_control->Field(i)->setText(fields[i]);
    }

    // The operator clicks into a field; its whole text is selected, so that typing replaces it.
    void Enter(int field)
    {
        QLineEdit *edit = m_control->Field(field);
        edit->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        // QLineEdit selects its text by itself on focus by Tab but not on focus by mouse, so the
        // selection is made here.
        edit->selectAll();
    }

    QStringList Fields() const
    {
        QStringList fields;
        for (int i = 0; i < 4; ++i)
            fields << m_control->Field(i)->text();
        return fields;
    }

    // Gives -1 when the focus is in none of the four, which matches no expected field number.
    int FocusedField() const
    {
        for (int i = 0; i < 4; ++i)
            if (m_control->Field(i)->hasFocus())
                return i;
        return -1;
    }

    QWidget m_window;
    CIPAddressCtrl *m_control = nullptr;
};

} // namespace

TEST_F(AddressTyping, KeysMoveThroughTheFieldsAsInThePlatformControl)
{
    // A third digit moves the focus on, so a dot typed right after it must not skip a field:
    // 192.168 ends in field 2. The two backspace cases differ in what the first one finds. In
    // "1.2\b\b3" it deletes the 2 and the second goes back, leaving 1 for the 3 to follow. In
    // "12.\b\b4" field 1 is still empty, so the first goes back and the second deletes the 2,
    // which gives 14.
    const struct
    {
        const char *Name;
        QStringList Before;
        QString Keys;
        QStringList After;
        int FocusAfter;
    } cases[] = {
        {"dots after full fields", {}, "255.255.0.0", {"255", "255", "0", "0"}, 3},
        {"dot right after three digits", {}, "192.168.100.200", {"192", "168", "100", "200"}, 3},
        {"above 255 becomes 255", {}, "300.1.1.1", {"255", "1", "1", "1"}, 3},
        {"clamped on the third digit", {}, "260", {"255", "", "", ""}, 1},
        {"last field clamps too", {}, "1.2.3.999", {"1", "2", "3", "255"}, 3},
        {"first field only", {}, "10", {"10", "", "", ""}, 0},
        {"dot in an empty field stays", {}, "1..2", {"1", "2", "", ""}, 1},
        {"fourth digit goes to the next field", {}, "1234", {"123", "4", "", ""}, 1},
        {"last field keeps three digits", {}, "1.2.3.1234", {"1", "2", "3", "123"}, 3},
        {"dot in the last field stays", {}, "1.2.3.4.5", {"1", "2", "3", "45"}, 3},
        {"backspace in an empty field goes back", {}, "1.2\b\b3", {"13", "", "", ""}, 0},
        {"backspace at the start goes back and then deletes", {}, "12.\b\b4", {"14", "", "", ""}, 0},
        {"letters are refused", {}, "1a.b2", {"1", "2", "", ""}, 1},
        {"retyping over a filled address", {"1", "2", "3", "4"}, "192.168", {"192", "168", "3", "4"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // One control serves all the cases, so its texts and focus are set anew for each.
        Fill(c.Before);
        Enter(0);
        TypeKeys(c.Keys);
        EXPECT_EQ(Fields(), c.After);
        EXPECT_EQ(FocusedField(), c.FocusAfter);
    }
}

TEST_F(AddressTyping, PastedAddressFillsTheFields)
{
    const QStringList empty{"", "", "", ""};
    // Four parts fill from field 0 wherever they are pasted. Fewer parts start at the field pasted
    // into: 30.40 fits fields 2 and 3, but from field 3 it would need a fifth, and then nothing
    // changes.
    const struct
    {
        const char *Name;
        int Into;
        QString Pasted;
        QStringList After;
    } cases[] = {
        {"whole address into the first field", 0, "10.20.30.40", {"10", "20", "30", "40"}},
        {"whole address into the third field", 2, "10.20.30.40", {"10", "20", "30", "40"}},
        {"blanks and a line end around it", 1, " 192.168.1.1\n", {"192", "168", "1", "1"}},
        {"numbers above 255 become 255", 0, "300.1.1.999", {"255", "1", "1", "255"}},
        {"a tail fills from its own field", 2, "30.40", {"", "", "30", "40"}},
        {"a tail that does not fit is refused", 3, "30.40", empty},
        {"five parts are refused", 0, "1.2.3.4.5", empty},
        {"not an address is refused", 0, "10.x.30.40", empty},
        {"four digits are refused", 1, "1234", empty},
        {"digits alone go into the field", 1, "77", {"", "77", "", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Fill({});
        Enter(c.Into);
        PasteKeys(c.Pasted);
        EXPECT_EQ(Fields(), c.After);
    }

    // Typing goes on in the last field filled.
    Fill({});
    Enter(0);
    // The cursor is left behind the 20, so the 5 makes 205. That third digit moves on to field 2,
    // the dot stays there, and the 7 lands in it.
    PasteKeys("10.20");
    TypeKeys("5.7");
    EXPECT_EQ(Fields(), QStringList({"10", "205", "7", ""}));
}

TEST_F(AddressTyping, AddressIsReadClampedWhateverWasSetFromOutside)
{
    // setText brings in texts that typing would clamp or refuse. The expected 2 counts the fields
    // with a number, 300 and 7; the blank and the x read as 0.
    Fill({"300", "", "7", "x"});
    std::array<uint8_t, 4> bytes{};
    EXPECT_EQ(m_control->GetAddress(bytes), 2);
    EXPECT_EQ(DottedDecimal(bytes), "255.0.7.0");
}

// The control between two edits, each of the same size, in the test look.
class AddressBetweenEdits : public testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(220, 130);
        // Qt's default Tab order is the order of creation, so the three widgets are made from top
        // to bottom.
        m_before = new QLineEdit(&m_window);
        m_before->setGeometry(10, 10, 180, 24);
        m_control = new CIPAddressCtrl(&m_window);
        m_control->setGeometry(10, 50, 180, 24);
        m_after = new QLineEdit(&m_window);
        m_after->setGeometry(10, 90, 180, 24);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // Sends the key to the focused widget and returns the one focused afterwards, so successive
    // calls walk along the Tab order. Some widget must have the focus before the first call.
    QWidget *Press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    }

    // Declared before the widgets, so the look is in place when they are made and outlives them.
    FixedLook m_look;
    QWidget m_window;
    QLineEdit *m_before = nullptr;
    CIPAddressCtrl *m_control = nullptr;
    QLineEdit *m_after = nullptr;
};

TEST_F(AddressBetweenEdits, HasTheFrameOfAnEdit)
{
    // Moves the focus away from both grabbed widgets, since a style may draw the frame of a
    // focused edit differently.
    m_after->setFocus();
    QCoreApplication::processEvents();
    const QImage edit = m_before->grab().toImage();
    const QImage address = m_control->grab().toImage();
    for (const QPoint &probe : {QPoint(0, 12), QPoint(1, 12), QPoint(90, 0), QPoint(90, 1), QPoint(179, 12), QPoint(90, 23)})
        EXPECT_EQ(address.pixel(probe), edit.pixel(probe)) << probe.x() << "," << probe.y();
    EXPECT_NE(edit.pixel(0, 12), edit.pixel(90, 12)); // the probes are on a frame, not on the field
}

TEST_F(AddressBetweenEdits, IsOneStopForTabInBothDirections)
{
    m_before->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_before->hasFocus(); }));
    // Tab leaves from field 0 without visiting the other three, and Shift+Tab also enters at field
    // 0, not at field 3.
    EXPECT_EQ(Press(Qt::Key_Tab), m_control->Field(0));
    EXPECT_EQ(Press(Qt::Key_Tab), m_after);
    EXPECT_EQ(Press(Qt::Key_Backtab), m_control->Field(0));
    EXPECT_EQ(Press(Qt::Key_Backtab), m_before);

    // From a field clicked into, Tab and Shift+Tab leave the control too.
    for (const auto &[key, expected] : {std::pair{Qt::Key_Tab, static_cast<QWidget *>(m_after)}, {Qt::Key_Backtab, m_before}}) {
        m_control->Field(2)->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_control->Field(2)->hasFocus(); }));
        EXPECT_EQ(Press(key), expected) << key;
    }
}
