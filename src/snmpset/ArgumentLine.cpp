/*
 * Builds the argument lists that follow the program name, either for one object write or for a
 * command button's free text. Both begin with the same options and address. Both pass through
 * SplitArgumentLine, which takes apart a stored piece in one case and the button's text in the
 * other.
 */
#include "snmpset/ArgumentLine.h"

#include "platform/TextCodec.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, std::string_view>, 11> ObjectPieces = {{
    {2, " 1.3.6.1.4.1.12.807.3.1.1.2.2.0 a "},
    {3, " 1.3.6.1.4.1.12.807.3.1.1.2.3.0 a "},
    {4, " 1.3.6.1.4.1.12.807.3.1.1.2.4.0 a "},
    {6, " 1.3.6.1.4.1.12.807.3.1.1.2.6.0 a "},
    {8, " 1.3.6.1.4.1.12.807.3.1.1.2.8.0 a "},
    {9, " 1.3.6.1.4.1.12.807.3.1.1.2.9.0 a "},
    {18, " 1.3.6.1.4.1.12.807.3.1.1.2.18.0 i "},
    {19, " 1.3.6.1.4.1.12.807.3.1.1.2.19.0 s "},
    {20, " 1.3.6.1.4.1.12.807.3.1.1.2.20.0 s "},
    {21, " 1.3.6.1.4.1.12.807.3.1.1.2.21.0 i "},
    {24, " 1.3.6.1.4.1.12.807.3.1.1.2.24.0 i "},
}};

// Other white space, such as a line break, stays part of an argument.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string_view ObjectPiece(int objectNumber)
{
    for (const auto &[number, piece] : ObjectPieces)
        if (number == objectNumber)
            return piece;
    return {};
}

std::vector<std::string> SplitArgumentLine(std::string_view line)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone opens an argument, so that "" yields an empty one. For example, a "b
            // c"d "" gives three: a, b cd and an empty text. A quote left open runs to the end of
            // the line.
            inArgument = true;
        } else if (IsBlank(c) && !quoted) {
            if (inArgument)
                arguments.push_back(std::move(current));
            // Also gives the moved-from string a known empty state before the next argument.
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

std::vector<std::string> ObjectWriteArguments(const std::string &address, int objectNumber, const std::string &value,
                                              const std::string &clockEncoding)
{
    // The piece is " <identifier> <type> ": its two words are the identifier and the type letter.
    std::vector<std::string> arguments = {"-v1", "--", address};
    const std::vector<std::string> piece = SplitArgumentLine(ObjectPiece(objectNumber));
    arguments.insert(arguments.end(), piece.begin(), piece.end());
    // The size test guards piece[1], since an unknown object number yields no words. Types a and i
    // pass the value unconverted. Object 21 with value 3 ends in its identifier, i, 3.
    const bool text = piece.size() == 2 && piece[1] == "s";
    arguments.push_back(text ? Utf8ToClockText(value, clockEncoding) : value);
    return arguments;
}

std::vector<std::string> CommandButtonArguments(const std::string &address, const std::string &commandText,
                                                const std::string &clockEncoding)
{
    std::vector<std::string> arguments = {"-v1", "--", address};
    // Splitting comes before conversion, so the clock encoding cannot change where an argument
    // ends.
    for (const std::string &argument : SplitArgumentLine(commandText))
        arguments.push_back(Utf8ToClockText(argument, clockEncoding));
    return arguments;
}
