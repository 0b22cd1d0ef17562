/*
 * Builds the log text of one alarm event: a head with the kind, alarm id, clock and item, then a
 * tail that depends on the kind.
 */
#include "watch/AlarmLogLine.h"

#include "watch/ClockAlarms.h"

std::string AlarmEventLogLine(const AlarmEvent &event)
{
    const Alarm &alarm = event.Subject;
    const char *what = event.What == AlarmEvent::Kind::Raised ? "告警"
        : event.What == AlarmEvent::Kind::Cleared             ? "解除"
                                                              : "确认";
    std::string line = std::string(what) + " #" + std::to_string(alarm.Id) + " " + alarm.ClockIp + "（编号 "
        + alarm.ClockNumber + "）" + alarm.Item;
    switch (event.What) {
    case AlarmEvent::Kind::Raised:
        // A lost-contact alarm has neither value nor rule text, so its line ends after the item.
        if (!IsLostContact(alarm))
            line += " = " + alarm.Value + "，条件 " + alarm.Rule;
        break;
    case AlarmEvent::Kind::Cleared:
        if (!IsLostContact(alarm))
            line += "，条件 " + alarm.Rule;
        break;
    case AlarmEvent::Kind::Acknowledged:
        // Without acknowledgement details the line stays at its head.
        if (alarm.Acknowledged) {
            line += " 由 " + alarm.Acknowledged->By;
            if (!alarm.Acknowledged->Remark.empty())
                line += "：" + alarm.Acknowledged->Remark;
        }
        break;
    }
    return line;
}
