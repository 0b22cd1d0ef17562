#pragma once

#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a listing of the site's history takes: one clock (by its 编号 or its IP address), one item, and
// from when; each left out takes everything.
struct HistoryFilter
{
    std::optional<std::string> Clock;
    std::optional<std::string> Item;
    std::optional<std::chrono::system_clock::time_point> Since;
};

// One change of a clock: of an item's value, or (no Item) of how it answers.
struct HistoryLine
{
    std::chrono::system_clock::time_point At;
    std::string Ip;
    std::string Number;
    std::string Location;
    std::optional<std::string> Item;
    std::string Value;
    std::optional<double> OffsetSeconds;
    AnswerState Answer = AnswerState::Answering;
    std::optional<std::chrono::system_clock::time_point> LastAnswer;
};

// The changes in time order, clock by clock at one moment.
bool ListHistoryChanges(CHistoryStore &store, const HistoryFilter &filter, std::vector<HistoryLine> &lines,
                        std::string &error);

// One clock over the complete readings (every clock asked) since the filter's moment: how many there
// were since the store first had the clock, in how many it was 未知 (silent, or silent from an item on),
// how many alarms it had raised, how it answers now and when it last answered.
struct ClockSummary
{
    std::string Ip;
    std::string Number;
    std::string Location;
    int64_t Readings = 0;
    int64_t Unknown = 0;
    int64_t Alarms = 0;
    std::optional<AnswerState> Answer;
    std::optional<std::chrono::system_clock::time_point> LastAnswer;
};

// By 编号 order of the store's clocks (the filter's Item does not count).
bool SummarizeHistory(CHistoryStore &store, const HistoryFilter &filter, std::vector<ClockSummary> &clocks,
                      std::string &error);

// Whether the store has a clock of that 编号 or IP address.
bool HasHistoryClock(CHistoryStore &store, const std::string &clock, bool &found, std::string &error);
