#pragma once

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Types keys as an operator would: each key goes to the widget that has the focus when it is typed,
// so that focus moves made by the widgets themselves count. '\b' is Backspace. Link Qt6::Test.
inline void TypeKeys(const QString &keys)
{
    for (QChar key : keys) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no focus widget for key " << int(key.unicode());
        if (key == u'\b')
            QTest::keyClick(focus, Qt::Key_Backspace);
        else
            QTest::keyClick(focus, key.toLatin1());
    }
}

// Puts text on the clipboard and pastes it with Ctrl+V into the focus widget.
inline void PasteKeys(const QString &text)
{
    QApplication::clipboard()->setText(text);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
}
