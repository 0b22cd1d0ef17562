#pragma once

#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A clock as the store knows it: by its address and number, as "基表.xls" gives them.
struct ClockIdentity
{
    std::string Ip;
    std::string Number;
};

struct StoredValueChange
{
    int64_t ReadingId = 0;
    std::chrono::system_clock::time_point At;
    std::string Item;
    std::string Value;
    // For a date and time: how many seconds the clock was ahead of this computer.
    std::optional<double> OffsetSeconds;
};

struct StoredAnswerChange
{
    int64_t ReadingId = 0;
    std::chrono::system_clock::time_point At;
    AnswerState State = AnswerState::Answering;
    // For a silent clock: when it last answered before (none when it never has).
    std::optional<std::chrono::system_clock::time_point> LastAnswer;
};

// One clock's story from a moment on (or all of it): in time order, each item's value and the answering
// state that held at the moment first (with its own, earlier time), then every change after it; the alarms
// of the clock that were active at any time from the moment on.
struct ClockHistory
{
    bool Known = false; // the store has readings of the clock
    std::string Location;
    std::string Floor;
    std::vector<StoredValueChange> Changes;
    std::vector<StoredAnswerChange> Answers;
    std::vector<StoredAlarm> Alarms;
    // When the store's latest reading started: the history runs up to it.
    std::optional<std::chrono::system_clock::time_point> LatestReading;
};

bool LoadClockHistory(CHistoryStore &store, const ClockIdentity &clock,
                      std::optional<std::chrono::system_clock::time_point> from, ClockHistory &history,
                      std::string &error);
