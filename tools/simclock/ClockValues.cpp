/*
 * Defines which values a clock object may hold and reads the files that list them.
 * ParseClockValues splits each line into identifier, type, access and value, and passes the value
 * to CheckClockValue, the same test that later changes go through. Code that converts a value
 * afterwards relies on that test and does not repeat it. ClockTimeText writes the one value that
 * no file gives, the clock's own time.
 */
#include "ClockValues.h"

#include "platform/TextCodec.h"

#include <arpa/inet.h>
#include <charconv>
#include <sstream>

namespace {

// Parses into 64 bits and compares afterwards, so 4294967296 is read correctly and refused by the
// range; a number too long even for 64 bits fails in from_chars.
bool IsWholeNumber(const std::string &text, long long low, long long high)
{
    long long number = 0;
    const char *end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, number);
    return !text.empty() && failure == std::errc() && stop == end && number >= low && number <= high;
}

bool IsNumericOid(const std::string &text)
{
    std::istringstream parts(text[0] == '.' ? text.substr(1) : text);
    std::string part;
    int count = 0;
    while (std::getline(parts, part, '.')) {
        if (part.empty() || !IsWholeNumber(part, 0, 4294967295LL))
            return false;
        ++count;
    }
    // getline yields no empty part after a final dot, so "1.3." looks like two good parts and the
    // dot has to be tested by itself.
    return count > 0 && count <= 128 && text.back() != '.';
}

} // namespace

bool CheckClockValue(char type, const std::string &value, std::string &error)
{
    bool usable = true;
    // Each case writes its message whether or not the value is usable; the end of the function
    // clears it again on success.
    switch (type) {
    case 'i':
        usable = IsWholeNumber(value, -2147483648LL, 2147483647LL);
        error = "not an INTEGER (-2147483648 to 2147483647): " + value;
        break;
    case 'c':
    case 'g':
    case 't':
        usable = IsWholeNumber(value, 0, 4294967295LL);
        error = "not a whole number from 0 to 4294967295: " + value;
        break;
    case 'a': {
        in_addr address{};
        // Wants all four parts: "10.1" is refused.
        usable = inet_pton(AF_INET, value.c_str(), &address) == 1;
        error = "not an IPv4 address: " + value;
        break;
    }
    case 's':
        // Measured after conversion, because that is what is sent: ten common Chinese characters
        // are 30 bytes in UTF-8 but 20 in GBK.
        usable = Utf8ToClockText(value, "GBK").size() <= ClockTextCapacity;
        error = "a text of more than " + std::to_string(ClockTextCapacity) + " bytes in GBK";
        break;
    case 'x':
        // Two digits make a byte, so the limit applies to half the length. An empty value passes
        // as zero bytes.
        usable = value.size() % 2 == 0 && value.size() / 2 <= ClockTextCapacity
            && value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        error = "not up to " + std::to_string(ClockTextCapacity) + " bytes written as pairs of hex digits: " + value;
        break;
    case 'o':
        usable = !value.empty() && IsNumericOid(value);
        error = "not a numeric object identifier: " + value;
        break;
    case 'd':
        usable = value.empty();
        error = "the clock's own time takes no value (its offset is simclock's --time-offset)";
        break;
    default:
        usable = false;
        error = std::string("no such type: ") + type;
    }
    if (usable)
        error.clear();
    return usable;
}

bool ParseClockValues(const std::string &text, std::vector<ClockObject> &objects, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        std::istringstream fields(line);
        ClockObject object;
        std::string type, access;
        fields >> object.Oid >> type >> access;
        // A missing field is left empty and fails one of these tests. Only the value may be
        // absent, and CheckClockValue then decides by type.
        if (object.Oid.empty() || type.size() != 1 || (access != "rw" && access != "ro")
            || std::string("iasxcgtod").find(type[0]) == std::string::npos) {
            error = where + "expected OID TYPE rw|ro VALUE";
            return false;
        }
        // Identifiers are kept without the dot, as ParseClockChange keeps them, so that a change
        // finds its object by text.
        if (object.Oid[0] == '.')
            object.Oid.erase(0, 1);
        object.Type = type[0];
        object.Writable = access == "rw";
        // The value runs to the end of the line, inner and trailing spaces included.
        std::getline(fields >> std::ws, object.Value);
        if (object.Type == 'd' && object.Writable) {
            error = where + "the clock's own time is read-only";
            return false;
        }
        if (!CheckClockValue(object.Type, object.Value, error)) {
            error = where + error;
            return false;
        }
        // Objects read before a bad line remain in the list, so a caller must not use it after a
        // false return.
        objects.push_back(object);
    }
    return true;
}

std::string ClockTimeText(std::time_t moment)
{
    std::tm local{};
    // localtime_r fills the caller's own struct and so shares no static buffer; the result is in
    // this computer's time zone.
    localtime_r(&moment, &local);
    // A moment such as "2024-01-02 03:04:05" takes 19 characters and the closing zero.
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
