/*
 * Checks that Qt dialogs show Chinese texts and dates once ToolkitTranslation::Install has run on
 * the application. A modal dialog holds up the call that opens it, so each reading is queued
 * beforehand on a zero-delay timer, which fires inside the dialog's own event loop. The timer's
 * function reads the widgets and rejects the dialog; only then does the opening call return and
 * the test compare what was collected.
 */
#include "GuiWait.h"
#include "TestSupport.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "controls/ToolkitTranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The texts of the buttons and labels of the modal dialog that the next call opens; the dialog is
// then closed.
QStringList TextsOfTheNextModalDialog(const std::function<void()> &open)
{
    QStringList texts;
    // Queued before open(), because nothing after open() runs until the dialog has closed. The
    // capture by reference holds since texts lives on while the dialog's event loop runs.
    QTimer::singleShot(0, [&texts] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // Mnemonic marks are removed, so a button labelled "保存(&S)" is collected as "保存(S)".
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->isVisible() && !button->text().isEmpty())
                texts << button->text().remove(QLatin1Char('&'));
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text().remove(QLatin1Char('&'));
        // Ends the dialog's event loop; without it open() would wait for a user.
        qobject_cast<QDialog *>(dialog)->reject();
    });
    open();
    return texts;
}

} // namespace

TEST(ToolkitTranslation, MessageBoxesAndTheSaveDialogSpeakChinese)
{
    ASSERT_TRUE(ToolkitTranslation::Install(*qApp)) << "qtbase_zh_CN.qm in " << qPrintable(ToolkitTranslation::Folder());

    const QStringList box = TextsOfTheNextModalDialog([] { MessageBox::Show(QStringLiteral("x")); });
    EXPECT_TRUE(box.contains(QString::fromUtf8("确定"))) << qPrintable(box.join('|'));
    EXPECT_FALSE(box.contains(QStringLiteral("OK")));

    const QStringList save = TextsOfTheNextModalDialog([] { FileDialog::GetSaveFileName(nullptr, QString()); });
    for (const char *text : {"保存(S)", "取消", "查找范围：", "文件名称(N)："}) {
        EXPECT_TRUE(save.contains(QString::fromUtf8(text))) << text << " in " << qPrintable(save.join('|'));
    }
    for (const char *english : {"Save", "Cancel", "File name:", "Look in:"})
        EXPECT_FALSE(save.contains(QString::fromLatin1(english))) << english;
}

TEST(ToolkitTranslation, TheSaveDialogGivesDatesInChinese)
{
    ASSERT_TRUE(ToolkitTranslation::Install(*qApp));
    TemporaryFolder folder;
    const std::string record = folder.File("20261214083000.xls");
    std::ofstream(record) << "x";
    const QDateTime modified(QDate(2026, 12, 14), QTime(8, 30));
    QFile file(QString::fromStdString(record));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Set after the content is written, since writing would itself stamp the file with the present
    // time.
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    QString shown;
    QTimer::singleShot(0, [&shown] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        // The file list fills itself in the background.
        WaitUntil([&] { return list->model()->rowCount(list->rootIndex()) > 0; });
        // Column 3 of Qt's file model is the modification date, after name, size and type.
        shown = list->model()->index(0, 3, list->rootIndex()).data().toString();
        qobject_cast<QDialog *>(dialog)->reject();
    });
    FileDialog::GetSaveFileName(nullptr, QString::fromStdString(folder.Path()));
    EXPECT_EQ(shown, QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));
    // Also catches an English AM or PM or a month name.
    EXPECT_FALSE(shown.contains(QRegularExpression("[A-Za-z]"))) << shown.toStdString();
}
