#pragma once

#include <QString>
#include <QStringList>

// The console's message boxes: OK only, no icon, modal, titled "NTP子钟管理软件"; and its questions,
// the same with OK and Cancel.
// Tests switch the boxes off and read what would have been shown instead.
namespace MessageBox {

inline constexpr const char *Title = "NTP子钟管理软件";

// Shows text and returns when the operator has closed the box.
void Show(const QString &text);

// Asks text with OK and Cancel; Cancel is the default button, so that Enter or Esc sends nothing.
// True when the operator chose OK.
bool Ask(const QString &text);

// While recording, Show and Ask store the text instead of opening a box.
void SetRecording(bool recording);
// The texts stored since the last call, oldest first.
QStringList TakeRecorded();
// What the next recorded question answers (once); Cancel when not set.
void SetNextAnswer(bool ok);

} // namespace MessageBox
