#pragma once

#include "watch/Alarm.h"

#include <string>

// The site log's line of an event (the log adds the time):
//   告警 #12 127.0.0.1:1161（编号 2202）亮度等级 = 31，条件 1..20
//   告警 #13 127.0.0.1:1161（编号 2202）失联
//   解除 #12 127.0.0.1:1161（编号 2202）亮度等级，条件 1..20
//   确认 #12 127.0.0.1:1161（编号 2202）亮度等级 由 operator：remark    (without a remark: 由 operator)
std::string AlarmEventLogLine(const AlarmEvent &event);
