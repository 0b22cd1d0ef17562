/*
 * Keeps each value already encoded as the BER item it is sent as, so a request costs little more
 * than a map lookup. AddValues parses and encodes a values file, and Answer then picks between
 * that shared item, a value set on the one clock, and the clock's own time, made on the spot.
 * Changes go through Check first and then Apply, which looks the object up again but tests
 * nothing. At least one values file must have been added before a clock is used, because a clock's
 * file is found by a remainder over their number.
 */
#include "FleetClocks.h"

#include "Ber.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>

namespace {

// A simulated clock speaks GBK, as the clocks do.
const std::string ClockEncoding = "GBK";

// "0aFF" gives the two bytes 0A and FF. A lone last digit would be dropped, but CheckClockValue
// admits only whole pairs.
std::string HexBytes(const std::string &hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

} // namespace

std::string ServedItem(char type, const std::string &value)
{
    std::string item;
    switch (type) {
    case 'i':
        AppendBerItem(item, BerInteger, BerSignedContent(std::stoll(value)));
        break;
    case 'c':
    case 'g':
    case 't': {
        const uint8_t tag = type == 'c' ? BerCounter32 : type == 'g' ? BerGauge32 : BerTimeTicks;
        AppendBerItem(item, tag, BerUnsignedContent(std::stoull(value)));
        break;
    }
    case 'a': {
        in_addr address{};
        inet_pton(AF_INET, value.c_str(), &address);
        AppendBerItem(item, BerIpAddress, std::string_view(reinterpret_cast<const char *>(&address), 4));
        break;
    }
    case 's':
        AppendBerItem(item, BerOctetString, Utf8ToClockText(value, ClockEncoding));
        break;
    case 'x':
        AppendBerItem(item, BerOctetString, HexBytes(value));
        break;
    case 'o': {
        std::string content;
        BerObjectIdContent(value, content);
        AppendBerItem(item, BerObjectId, content);
        break;
    }
    default: // 'd': made at each request
        break;
    }
    return item;
}

bool FleetClocks::AddValues(const std::string &text, std::string &error)
{
    std::vector<ClockObject> objects;
    if (!ParseClockValues(text, objects, error))
        return false;
    // Built aside and moved into m_sets only when complete, so a file that fails leaves the
    // mapping of clocks to files as it was.
    ValueSet set;
    for (const ClockObject &object : objects) {
        std::string oid;
        if (!BerObjectIdContent(object.Oid, oid)) {
            error = "not an object identifier that SNMP can carry: " + object.Oid;
            return false;
        }
        // The index is taken before the push, so the first object gets 0. When a file repeats an
        // identifier, the later line wins the map entry.
        set.ByOid[oid] = set.Objects.size();
        set.Objects.push_back({object.Type, ServedItem(object.Type, object.Value)});
    }
    m_sets.push_back(std::move(set));
    return true;
}

// The view points into the set, the clock's state or scratch, so it must be used before the next
// Apply to this clock or reuse of scratch.
std::string_view FleetClocks::Answer(size_t clock, std::string_view oidContent, std::time_t now,
                                     std::string &scratch) const
{
    const ValueSet &set = SetOf(clock);
    const auto found = set.ByOid.find(std::string(oidContent));
    if (found == set.ByOid.end())
        return {};
    const ClockState &state = m_clocks[clock];
    const Served &object = set.Objects[found->second];
    if (object.Type == 'd') {
        scratch.clear();
        AppendBerItem(scratch, BerOctetString, ClockTimeText(now + static_cast<std::time_t>(state.TimeOffset)));
        return scratch;
    }
    // Apply keeps at most one entry for an object, so the first match is the current value.
    for (const auto &[index, item] : state.SetValues)
        if (index == found->second)
            return item;
    return object.Item;
}

// Encodes the text as AddValues did and compares bytes; text that cannot be encoded counts as an
// object the set lacks.
size_t FleetClocks::ObjectOf(size_t clock, const std::string &oidText) const
{
    const ValueSet &set = SetOf(clock);
    std::string oid;
    if (!BerObjectIdContent(oidText, oid))
        return set.Objects.size();
    const auto found = set.ByOid.find(oid);
    return found == set.ByOid.end() ? set.Objects.size() : found->second;
}

bool FleetClocks::Check(size_t clock, const ClockChange &change, std::string &error) const
{
    if (change.What != ClockChange::Kind::Set)
        return true;
    const ValueSet &set = SetOf(clock);
    const size_t object = ObjectOf(clock, change.Oid);
    if (object == set.Objects.size()) {
        error = "no such object: " + change.Oid;
        return false;
    }
    if (set.Objects[object].Type == 'd') {
        error = "the clock's own time cannot be set (change its offset)";
        return false;
    }
    return CheckClockValue(set.Objects[object].Type, change.Value, error);
}

void FleetClocks::Apply(size_t clock, const ClockChange &change)
{
    ClockState &state = m_clocks[clock];
    switch (change.What) {
    case ClockChange::Kind::Silent:
        state.Silent = true;
        break;
    case ClockChange::Kind::Answer:
        state.Silent = false;
        break;
    case ClockChange::Kind::Offset:
        // Replaces the earlier offset and does not add to it: 10 and then 5 leaves 5.
        state.TimeOffset = change.Seconds;
        break;
    case ClockChange::Kind::Set: {
        const size_t object = ObjectOf(clock, change.Oid);
        // Indexes without a test: for an object Check refused, ObjectOf could return one past the
        // end.
        std::string item = ServedItem(SetOf(clock).Objects[object].Type, change.Value);
        const auto held = std::find_if(state.SetValues.begin(), state.SetValues.end(),
                                       [object](const auto &entry) { return entry.first == object; });
        if (held != state.SetValues.end())
            held->second = std::move(item);
        else
            state.SetValues.emplace_back(object, std::move(item));
        break;
    }
    }
}
