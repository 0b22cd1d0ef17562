/*
 * Turns one finished reading into alarm events. JudgeReading makes a ReadingJudge for that one
 * reading, hands it the clocks in inventory order and then has it clear the alarms of clocks the
 * site does not list. The judge works on the caller's ledger, id counter and event list through
 * references, so its changes are in place when the call returns. The reading's number, stamped on
 * a ledger entry when its clock comes up, shows both a clock listed twice and one not listed at
 * all, so the unlisted clocks can be cleared only after the last listed one.
 */
#include "watch/AlarmJudging.h"

#include "site/HealthRule.h"
#include "site/Reading.h"
#include "site/RecordColumns.h"
#include "site/Site.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// A catalogue item with a rule, under the name its alarms carry.
struct RuleItem
{
    size_t Index = 0;
    // Points into the site's catalogue, so the site must outlive the judge and stay unchanged
    // meanwhile.
    const HealthRule *Rule = nullptr;
    std::string Name;
};

class ReadingJudge
{
public:
    ReadingJudge(AlarmJudgement judgement, const Site &site, TimePoint now, std::vector<AlarmEvent> &events)
        : m_ledger(judgement.Ledger)
        , m_nextId(judgement.NextId)
        , m_reading(judgement.Reading)
        , m_now(now)
        , m_events(events)
        , m_lostAfter(std::max(site.Settings.LostAfterReadings, 1))
        , m_hasItems(!site.ColumnCatalogue.empty())
    {
        // The inventory's own fields come first in these names, so catalogue item 0 is found at
        // InventoryFieldCount.
        const std::vector<std::string> names = RecordColumnNames(site);
        for (size_t item = 0; item < site.ColumnCatalogue.size(); ++item) {
            if (const std::optional<HealthRule> &rule = site.ColumnCatalogue[item].Rule)
                m_rules.push_back({item, &*rule, names[InventoryFieldCount + item]});
        }
        // The map's keys and values point into m_rules. It is filled only once that vector has
        // stopped growing, since a later push_back could move the elements and leave both
        // dangling.
        m_rulesByName.reserve(m_rules.size());
        for (const RuleItem &rule : m_rules)
            m_rulesByName.emplace(rule.Name, &rule);
    }

    // found is null when the reading has no entry for the clock and points to an empty optional
    // when the clock was not reached. Either way only its stale alarms are cleared, and its silent
    // count stays as it was.
    void JudgeClock(const InventoryClock &clock, const std::optional<ClockReading> *found)
    {
        const ClockIdView id{clock.IpText, clock.Number};
        auto entry = m_ledger.find(id);
        ClockAlarms *alarms = entry == m_ledger.end() ? nullptr : &entry->second;
        if (alarms) {
            if (alarms->LastReading == m_reading)
                return; // listed twice: judged at its first place
            alarms->LastReading = m_reading;
            // Comes before the items are judged, so that an item breaking a changed rule can raise
            // a new alarm in this same reading.
            ClearStaleItems(*alarms);
        }
        if (found && *found)
            JudgeAnswers(clock, **found, alarms);
        // The entry is looked up again because JudgeAnswers may have inserted it, and an insertion
        // can invalidate the iterator from above. The pointer stays good, as a rehash does not
        // move the elements.
        if (alarms && alarms->IsEmpty())
            m_ledger.erase(m_ledger.find(id));
    }

    // The clocks that the site no longer lists, in the order of their alarms' ids.
    void ClearUnlisted()
    {
        // Only the events appended from here on are sorted. The map's iteration order is
        // unspecified, while the earlier events must keep their inventory order.
        const size_t first = m_events.size();
        for (auto entry = m_ledger.begin(); entry != m_ledger.end();) {
            if (entry->second.LastReading == m_reading) {
                ++entry;
                continue;
            }
            if (entry->second.Lost)
                Clear(std::move(*entry->second.Lost));
            for (Alarm &alarm : entry->second.Items)
                Clear(std::move(alarm));
            entry = m_ledger.erase(entry);
        }
        std::sort(m_events.begin() + static_cast<std::ptrdiff_t>(first), m_events.end(),
                  [](const AlarmEvent &a, const AlarmEvent &b) { return a.Subject.Id < b.Subject.Id; });
    }

private:
    void JudgeAnswers(const InventoryClock &clock, const ClockReading &found, ClockAlarms *&alarms)
    {
        // With an empty catalogue there is no item to answer, so silence is not counted.
        if (m_hasItems && found.FailedItem == 0u) {
            ClockAlarms &silent = alarms ? *alarms : Entry(clock, alarms);
            // With m_lostAfter 3, the first two silent readings only count, the third raises the
            // alarm, and a fourth finds Lost set and raises nothing.
            if (++silent.SilentReadings >= m_lostAfter && !silent.Lost)
                silent.Lost = Raise(clock, LostContactItem, {}, {});
            return;
        }
        if (alarms) {
            alarms->SilentReadings = 0;
            if (alarms->Lost) {
                Clear(std::move(*alarms->Lost));
                // Moving the alarm out leaves the optional engaged. Without the reset the clock
                // would still pass for lost and its entry would not become empty.
                alarms->Lost.reset();
            }
        }
        for (const RuleItem &rule : m_rules) {
            // The rules are in catalogue order, so the first one past the values ends the loop:
            // with 3 values, items 0 to 2 are judged.
            if (rule.Index >= found.Values.size())
                break;
            const std::string &value = found.Values[rule.Index];
            const HealthVerdict verdict = JudgeHealth(*rule.Rule, value, found.TimingOf(rule.Index));
            if (verdict.Satisfied) {
                if (alarms)
                    ClearItem(*alarms, rule.Name);
            } else {
                // An entry is made only for a broken item, so a healthy clock adds nothing to the
                // ledger.
                ClockAlarms &broken = alarms ? *alarms : Entry(clock, alarms);
                // An item that stays broken keeps its first alarm, with the id, value and start
                // time it was raised with.
                if (!HasItem(broken, rule.Name))
                    broken.Items.push_back(Raise(clock, rule.Name, value, rule.Rule->Text));
            }
        }
    }

    // Also sets the caller's pointer, which JudgeClock reads afterwards. The stamp is needed at
    // once, or ClearUnlisted would take the new entry for an unlisted clock.
    ClockAlarms &Entry(const InventoryClock &clock, ClockAlarms *&alarms)
    {
        alarms = &m_ledger.try_emplace(ClockId{clock.IpText, clock.Number}).first->second;
        alarms->LastReading = m_reading;
        return *alarms;
    }

    static bool HasItem(const ClockAlarms &alarms, std::string_view item)
    {
        return std::any_of(alarms.Items.begin(), alarms.Items.end(),
                           [&](const Alarm &alarm) { return alarm.Item == item; });
    }

    void ClearItem(ClockAlarms &alarms, std::string_view item)
    {
        ClearItemsWhere(alarms, [&](const Alarm &alarm) { return alarm.Item == item; });
    }

    // An alarm restored as something the site has no rule for (another rule's text, an item that is
    // gone, a second 失联) goes too.
    void ClearStaleItems(ClockAlarms &alarms)
    {
        if (alarms.Items.empty())
            return;
        ClearItemsWhere(alarms, [&](const Alarm &alarm) {
            const auto rule = m_rulesByName.find(alarm.Item);
            return rule == m_rulesByName.end() || rule->second->Rule->Text != alarm.Rule;
        });
    }

    // Closes the gaps in one pass and keeps the order. With alarms A, B, C and B cleared, B moves
    // into its event, C moves to the second place and the leftover tail is erased.
    template <class Predicate> void ClearItemsWhere(ClockAlarms &alarms, Predicate cleared)
    {
        auto kept = alarms.Items.begin();
        for (auto alarm = alarms.Items.begin(); alarm != alarms.Items.end(); ++alarm) {
            if (cleared(*alarm)) {
                Clear(std::move(*alarm));
                continue;
            }
            // Skips moving an alarm onto itself, which could lose its texts.
            if (kept != alarm)
                *kept = std::move(*alarm);
            ++kept;
        }
        alarms.Items.erase(kept, alarms.Items.end());
    }

    // The event takes a copy and the caller stores the returned alarm, so later changes to the
    // ledger's alarm do not reach the event.
    Alarm Raise(const InventoryClock &clock, std::string_view item, std::string_view value, std::string_view rule)
    {
        Alarm alarm;
        alarm.Id = m_nextId++;
        alarm.ClockIp = clock.IpText;
        alarm.ClockNumber = clock.Number;
        alarm.ClockLocation = clock.Location;
        alarm.Item = item;
        alarm.Value = value;
        alarm.Rule = rule;
        alarm.Since = m_now;
        m_events.push_back({AlarmEvent::Kind::Raised, alarm, m_now});
        return alarm;
    }

    void Clear(Alarm &&alarm) { m_events.push_back({AlarmEvent::Kind::Cleared, std::move(alarm), m_now}); }

    AlarmLedger &m_ledger;
    int64_t &m_nextId;
    const uint64_t m_reading;
    const TimePoint m_now;
    std::vector<AlarmEvent> &m_events;
    // At least 1: a setting of 0 or below raises the alarm at the first silent reading.
    const int m_lostAfter;
    const bool m_hasItems;
    std::vector<RuleItem> m_rules; // in catalogue order
    std::unordered_map<std::string_view, const RuleItem *> m_rulesByName;
};

} // namespace

void JudgeReading(AlarmJudgement judgement, const Site &site, const SiteReading &reading, TimePoint now,
                  std::vector<AlarmEvent> &events)
{
    ReadingJudge judge(judgement, site, now, events);
    for (size_t clock = 0; clock < site.DeviceInventory.size(); ++clock) {
        const std::optional<ClockReading> *found = clock < reading.Clocks.size() ? &reading.Clocks[clock] : nullptr;
        judge.JudgeClock(site.DeviceInventory[clock], found);
    }
    judge.ClearUnlisted();
}
