#pragma once

#include "site/Reading.h"
#include "site/Site.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A site of clocks 10.0.0.1, 10.0.0.2, … numbered 1001, 1002, … on floor "2F", whose catalogue asks for
// 亮度 (a number, rule 1..20), 状态 (a text, rule =已同步) and 时间 (the clock's time, rule 时差±2).
Site HistorySite(int clocks);

// The clock's time as it says it: "YYYY-MM-DD HH:MM:SS" in local time, offsetSeconds ahead of at.
std::string ClockTimeText(std::chrono::system_clock::time_point at, int offsetSeconds);

// A clock that answered 亮度, 状态 and 时间 (offsetSeconds ahead) at the moment.
ClockReading AnsweredClock(std::chrono::system_clock::time_point at, const std::string &brightness,
                           const std::string &state = "已同步", int offsetSeconds = 0);
// A clock that answered no item at the moment.
ClockReading SilentClock(std::chrono::system_clock::time_point at);
