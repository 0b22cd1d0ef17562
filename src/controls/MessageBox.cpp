#include "controls/MessageBox.h"

#include <QMessageBox>

namespace {

bool Recording = false;
bool RecordedAnswer = true;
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

bool MessageBox::Ask(const QString &text)
{
    if (Recording) {
        Recorded << text;
        return RecordedAnswer;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(Title), text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void MessageBox::SetRecordedAnswer(bool answer)
{
    RecordedAnswer = answer;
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

