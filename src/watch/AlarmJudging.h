#pragma once

#include "watch/ClockAlarms.h"

#include <chrono>
#include <cstdint>
#include <vector>

struct Site;
struct SiteReading;

// Where a reading's judgement starts from and what it changes: the clocks' alarms and counts, the id
// that the next new alarm takes, and the number of this reading (one more than the last one judged).
struct AlarmJudgement
{
    AlarmLedger &Ledger;
    int64_t &NextId;
    uint64_t Reading;
};

// Judges one finished reading of the site (the site it was read with: entry i of the reading is the
// site's clock i) at now, and appends what happened to events: per clock in inventory order the alarms
// whose rules are gone, its 失联, then its items in catalogue order; last the alarms of the clocks that
// the site no longer lists, by id.
//
// - A clock that the reading did not reach (an empty entry) is not judged.
// - A clock that answered no item at all (it stopped at the first item) has its silent readings counted;
//   at Settings.LostAfterReadings in a row it is 失联 (once). Its items are not judged: their alarms
//   stay as they are.
// - A clock that answered an item is no longer 失联, and every item that has a rule and a value is
//   judged: an item that breaks its rule raises an alarm unless it has one; an item that satisfies it
//   clears its alarm. The item at which a clock stopped answering and those after it are not judged.
// - An item's alarm whose rule is gone, or now reads otherwise, is cleared (a broken new rule raises
//   its own); so are the alarms of a clock that the site no longer lists. These happen whether or not
//   the clock was reached.
// Items are named as records name them, so an item whose name clashes with an earlier column has an
// alarm of its own ("状态_2"). A clock listed twice (the same IP text and 编号) is judged once, the first.
void JudgeReading(AlarmJudgement judgement, const Site &site, const SiteReading &reading,
                  std::chrono::system_clock::time_point now, std::vector<AlarmEvent> &events);
