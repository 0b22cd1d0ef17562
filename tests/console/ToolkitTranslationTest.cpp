/*
 * Opens the toolkit's own dialogs with the Chinese translation installed, collects the texts on
 * their buttons and labels, and checks that the Chinese ones are there and the English ones are
 * not.
 */
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ToolkitTranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The texts of the buttons and labels of the modal dialog that the next call opens; the dialog is
// then closed.
QStringList TextsOfTheNextModalDialog(const std::function<void()> &open)
{
    QStringList texts;
    // Queued before the dialog opens, so that it runs in the dialog's own event loop.
    QTimer::singleShot(0, [&texts] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // The "&" marks a shortcut letter and is not shown: "保存(&S)" is compared as "保存(S)".
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->isVisible() && !button->text().isEmpty())
                texts << button->text().remove(QLatin1Char('&'));
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text().remove(QLatin1Char('&'));
        // Ends the dialog's event loop; without this, open() would not return.
        qobject_cast<QDialog *>(dialog)->reject();
    });
    open();
    return texts;
}

} // namespace

TEST(ToolkitTranslation, MessageBoxesAndTheSaveDialogSpeakChinese)
{
    // Has to come before the dialogs are made, since they fetch their texts from the installed
    // translation.
    ASSERT_TRUE(ToolkitTranslation::Install(*qApp)) << "qtbase_zh_CN.qm in " << qPrintable(ToolkitTranslation::Folder());

    const QStringList box = TextsOfTheNextModalDialog([] { MessageBox::Show(QStringLiteral("x")); });
    EXPECT_TRUE(box.contains(QString::fromUtf8("确定"))) << qPrintable(box.join('|'));
    EXPECT_FALSE(box.contains(QStringLiteral("OK")));

    const QStringList save = TextsOfTheNextModalDialog([] { FileDialog::GetSaveFileName(nullptr, QString()); });
    for (const char *text : {"保存(S)", "取消", "查找范围：", "文件名称(N)："}) {
        EXPECT_TRUE(save.contains(QString::fromUtf8(text))) << text << " in " << qPrintable(save.join('|'));
    }
    // Also catches a dialog in which just some of the texts were translated.
    for (const char *english : {"Save", "Cancel", "File name:", "Look in:"})
        EXPECT_FALSE(save.contains(QString::fromLatin1(english))) << english;
}
