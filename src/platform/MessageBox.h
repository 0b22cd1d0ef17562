#pragma once

#include <QString>
#include <QStringList>

// The console's message boxes: OK only, no icon, modal, titled "NTP子钟管理软件".
// Tests switch the boxes off and read what would have been shown instead.
namespace MessageBox {

inline constexpr const char *Title = "NTP子钟管理软件";

// Shows text and returns when the operator has closed the box.
void Show(const QString &text);

// While recording, Show stores the text instead of opening a box.
void SetRecording(bool recording);
// The texts stored since the last call, oldest first.
QStringList TakeRecorded();

} // namespace MessageBox
