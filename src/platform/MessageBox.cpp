/*
 * Shows a text in a modal box, or, while Recording is set, appends it to Recorded and returns at
 * once; TakeRecorded hands the list over and leaves it empty.
 */
#include "platform/MessageBox.h"

#include <QMessageBox>

namespace {

bool Recording = false;
QStringList Recorded;

} // namespace

void MessageBox::Show(const QString &text)
{
    if (Recording) {
        Recorded << text;
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(Title), text, QMessageBox::Ok);
    box.exec();
}

void MessageBox::SetRecording(bool recording)
{
    Recording = recording;
}

QStringList MessageBox::TakeRecorded()
{
    QStringList texts;
    texts.swap(Recorded);
    return texts;
}
