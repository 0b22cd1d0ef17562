/*
 * Opens modal boxes or, while recording is on, stores their texts and returns at once, with the
 * switch, the answer and the list shared by all callers.
 */
#include "controls/MessageBox.h"

#include <QMessageBox>

namespace {

bool RecordingOn = false;
bool RecordedAnswer = true;
QStringList Recorded;

} // namespace

void MessageBox::Show(const QString &text)
{
    if (RecordingOn) {
        Recorded << text;
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(Title), text, QMessageBox::Ok);
    box.exec();
}

bool MessageBox::Ask(const QString &text)
{
    if (RecordingOn) {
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

MessageBox::Recording::Recording(bool on)
    : m_wasOn(RecordingOn)
    , m_answer(RecordedAnswer)
{
    RecordingOn = on;
}

// Puts back the switch and the answer but not the list, whose texts stay until TakeRecorded.
// Nested Recordings must end in reverse order, since each restores what it found when it began.
MessageBox::Recording::~Recording()
{
    RecordingOn = m_wasOn;
    RecordedAnswer = m_answer;
}

QStringList MessageBox::TakeRecorded()
{
    QStringList texts;
    texts.swap(Recorded);
    return texts;
}

