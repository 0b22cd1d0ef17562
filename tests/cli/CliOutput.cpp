/*
 * Text and workbook checks that report what was actually found when they fail. LineWith hands back
 * the matching line, so a test compares it with empty text, while the other checks return an
 * AssertionResult that carries its own message.
 */
#include "CliOutput.h"

#include "XlsFixtures.h"

#include <algorithm>

std::string LineWith(const std::string &text, const std::vector<std::string> &parts)
{
    // The parts may stand in any order within the line, and an empty list of parts matches the
    // first line.
    for (const std::string &line : Lines(text)) {
        if (std::all_of(parts.begin(), parts.end(),
                        [&line](const std::string &part) { return line.find(part) != std::string::npos; }))
            return line;
    }
    return {};
}

testing::AssertionResult Contains(const std::string &text, const std::string &part)
{
    if (text.find(part) != std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << part << "\" is not in:\n" << text;
}

testing::AssertionResult EndsWith(const std::string &text, const std::string &end)
{
    if (text.ends_with(end))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "does not end with:\n" << end << "\nbut is:\n" << text;
}

testing::AssertionResult SameWorkbook(const std::vector<XlsSheet> &actual, const std::vector<XlsSheet> &expected)
{
    // The counts are compared first because the loop uses one index for both lists. It stops at
    // the first sheet whose name or rows differ, so later differences go unreported.
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " sheets, expected " << expected.size();
    for (size_t sheet = 0; sheet < actual.size(); ++sheet) {
        if (actual[sheet].Name != expected[sheet].Name)
            return testing::AssertionFailure()
                << "sheet " << actual[sheet].Name << ", expected " << expected[sheet].Name;
        if (actual[sheet].Rows != expected[sheet].Rows)
            return testing::AssertionFailure()
                << "sheet " << actual[sheet].Name << ": " << testing::PrintToString(actual[sheet].Rows) << "\nexpected "
                << testing::PrintToString(expected[sheet].Rows);
    }
    return testing::AssertionSuccess();
}
