#pragma once

#include <QString>
#include <QStringList>

// The console's message boxes: OK only, no icon, modal, titled "NTP子钟管理软件"; and its questions,
// with 确定 and 取消. Tests switch the boxes off and read what would have been shown instead.
namespace MessageBox {

inline constexpr const char *Title = "NTP子钟管理软件";

// Shows text and returns when the operator has closed the box.
void Show(const QString &text);

// Asks text with the buttons 确定 and 取消, 取消 being the default (also for Esc); true for 确定.
bool Ask(const QString &text);

// While a Recording(true) is the latest one alive, Show and Ask store the text instead of opening a box,
// and Ask gives the recorded answer (true unless set otherwise); a Recording(false) opens real boxes in
// its time. When it ends, the boxes are as they were before it, the recorded answer included.
class Recording
{
public:
    explicit Recording(bool on = true);
    ~Recording();
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

private:
    bool m_wasOn;
    bool m_answer;
};
void SetRecordedAnswer(bool answer);
// The texts stored since the last call, oldest first.
QStringList TakeRecorded();

} // namespace MessageBox
