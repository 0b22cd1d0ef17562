/*
 * Carries out the text of one control datagram on the fleet's clocks and returns the answer to
 * send back. It works in two passes: every line is first parsed and checked against the clocks it
 * names, and only when all have passed are the changes applied, in the order of the lines. A
 * refused line therefore leaves all clocks as they were.
 */
#include "FleetChanges.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace {

// Both ends are clock numbers counted from 0, and Last is included.
struct PortChange
{
    size_t First = 0, Last = 0; // clocks
    ClockChange Change;
};

// The whole text must be the number, so an empty text or trailing characters fail.
bool ParsePort(const std::string &text, int &port)
{
    const char *end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, port);
    return !text.empty() && failure == std::errc() && stop == end;
}

bool ParseLine(const FleetClocks &clocks, int firstPort, const std::string &line, PortChange &parsed,
               std::string &error)
{
    const size_t blank = line.find(' ');
    const std::string ports = line.substr(0, blank);
    const size_t dash = ports.find('-');
    int first = 0, last = 0;
    if (blank == std::string::npos || !ParsePort(ports.substr(0, dash), first)
        || !ParsePort(dash == std::string::npos ? ports.substr(0, dash) : ports.substr(dash + 1), last)) {
        error = "expected PORT CHANGE or FIRST-LAST CHANGE: " + line;
        return false;
    }
    const long long lastPort = firstPort + static_cast<long long>(clocks.ClockCount()) - 1;
    if (first < firstPort || last > lastPort || first > last) {
        error = "the fleet's clocks are on ports " + std::to_string(firstPort) + " to " + std::to_string(lastPort)
            + ": " + ports;
        return false;
    }
    // With the first port 5000, "5010-5019" becomes clocks 10 to 19; a single port gives the same
    // clock twice.
    parsed.First = static_cast<size_t>(first - firstPort);
    parsed.Last = static_cast<size_t>(last - firstPort);
    if (!ParseClockChange(line.substr(blank + 1), parsed.Change, error))
        return false;
    // A change may suit one clock and not another, so each clock of the range is asked, as it
    // stands before any line of this text is applied.
    for (size_t clock = parsed.First; clock <= parsed.Last; ++clock)
        if (!clocks.Check(clock, parsed.Change, error))
            return false;
    return true;
}

} // namespace

std::string MakeFleetChanges(FleetClocks &clocks, int firstPort, const std::string &text)
{
    std::vector<PortChange> changes;
    std::istringstream lines(text);
    std::string line, error;
    // Blank lines are skipped but counted, so the number in an error matches the sender's text.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        PortChange parsed;
        if (!ParseLine(clocks, firstPort, line, parsed, error))
            return "error: line " + std::to_string(number) + ": " + error;
        changes.push_back(parsed);
    }
    for (const PortChange &change : changes)
        for (size_t clock = change.First; clock <= change.Last; ++clock)
            clocks.Apply(clock, change.Change);
    // A text without any changes ends here too and is answered the same way.
    return "ok";
}
