// The snmpset argument line: splitting, building, and the argument vectors of a write.
// Input: lines separated by '\n': an address, a value, a command button's text; the whole input is
// also split as one argument line.

#include "snmpset/ArgumentLine.h"
#include "platform/TextCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The clocks' encoding of a site that keeps the default.
const std::string Encoding = "GBK";

constexpr int SettableObjects[] = {2, 3, 4, 6, 8, 9, 18, 19, 20, 21, 24};
// Numbers outside the set: below it, in its gaps, one past its end and negative. Each must yield
// an empty ObjectPiece.
constexpr int OtherObjects[] = {0, 1, 5, 7, 25, -1};

// Aborts so that the fuzzer stops and keeps the input; unlike assert, it still works in a build
// with NDEBUG. Later checks may therefore rely on earlier ones, as with a size tested before an
// index.
void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Only space and tab separate words. A '\n' belongs to a word, which matters because the whole
// input, newlines included, is split as one line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The reference that SplitArgumentLine must match on a line without quotes. Runs of blanks and
// blanks at either end make no empty words: " a \t b" gives "a" and "b".
std::vector<std::string> SplitAtBlanks(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (IsBlank(c)) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// Never returns an empty vector: empty input gives one empty line, so the caller may read lines[0]
// unchecked. A final '\n' adds an empty line, so "a\n" gives "a" and "".
std::vector<std::string> Lines(std::string_view input)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = input.find('\n', start);
        lines.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

std::string Without(std::string text, std::string_view characters)
{
    std::string kept;
    for (const char c : text)
        if (characters.find(c) == std::string_view::npos)
            kept += c;
    return kept;
}

// Splits valid UTF-8 text into its characters, each as its bytes; false when the text is not valid UTF-8.
bool Utf8Characters(const std::string &text, std::vector<std::string> &characters)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        // Bytes 0x80 to 0xC1 and above 0xF4 match no branch and are refused: they are continuation
        // bytes, the start of overlong two-byte forms, or leads past 0x10FFFF.
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text is refused here, before the loop below reads
        // its bytes.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E5 85 A8 goes 0x5, 0x145, 0x5168.
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length, which is 1 to 4 here, so the first entry is only a filler. It catches
        // overlong forms that the lead byte lets through: E0 80 80 has length 3 but code 0, below
        // 0x800.
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return true;
}

void CheckSplit(std::string_view line)
{
    const std::vector<std::string> arguments = SplitArgumentLine(line);
    for (const std::string &argument : arguments)
        Check(argument.find('"') == std::string::npos, "an argument keeps no double quote");
    if (line.find('"') == std::string_view::npos)
        Check(arguments == SplitAtBlanks(line), "without quotes the line splits at blanks");
}

// Any words without double quotes, each quoted and joined with blanks, come back as they were.
void CheckQuotedRoundTrip(const std::vector<std::string> &lines)
{
    std::vector<std::string> words;
    std::string line;
    for (const std::string &text : lines) {
        words.push_back(Without(text, "\""));
        // Quoting also keeps empty words: the lines "a b" and "" become "a b" "" and must come
        // back as two arguments. The line is empty only before the first word, since even an empty
        // word adds two quotes.
        line += (line.empty() ? "\"" : " \"") + words.back() + "\"";
    }
    Check(SplitArgumentLine(line) == words, "quoted words split back into the same words");
}

void CheckObjectWrite(const std::string &address, const std::string &value)
{
    for (const int object : SettableObjects) {
        const std::vector<std::string> arguments = ObjectWriteArguments(address, object, value, Encoding);
        Check(arguments.size() == 6, "a settable object's write has six arguments");
        Check(arguments[0] == "-v1" && arguments[1] == "--", "version, then the end of the options");
        Check(arguments[2] == address, "the address is one argument, unchanged");
        Check(arguments[3] == "1.3.6.1.4.1.12.807.3.1.1.2." + std::to_string(object) + ".0", "the object's identifier");
        Check(arguments[4] == "a" || arguments[4] == "i" || arguments[4] == "s", "a type letter");
        const std::string &sent = arguments[5];
        if (arguments[4] != "s") {
            Check(sent == value, "numbers and addresses are sent as given");
            continue;
        }
        Check(sent == Utf8ToClockText(value, Encoding), "text is sent in the clocks' encoding");
        // Compares bytes, not text, since a character the encoding lacks is replaced on the way
        // out and value itself cannot be recovered.
        const std::string decoded = ClockTextToUtf8(sent, Encoding);
        Check(Utf8ToClockText(decoded, Encoding) == sent, "the sent bytes decode to text that encodes to them again");
        // Valid UTF-8 converts character by character: nothing dropped, nothing merged.
        std::vector<std::string> characters;
        if (Utf8Characters(value, characters)) {
            std::string expected;
            for (const std::string &character : characters)
                expected += ClockTextToUtf8(Utf8ToClockText(character, Encoding), Encoding);
            Check(decoded == expected, "each character survives the round trip or becomes its replacement");
        }

        // The same write as one line of the old form splits into the same six arguments when the
        // address and the value hold no blank or quote.
        if (!address.empty() && !value.empty() && address.find_first_of(" \t\"") == std::string::npos
            && value.find_first_of(" \t\"") == std::string::npos) {
            // No blank is added around ObjectPiece, so the piece must bring its own. The last word
            // is compared with value rather than with arguments[5], because splitting does no
            // encoding.
            const std::vector<std::string> line = SplitArgumentLine("-v1 -cc " + address + std::string(ObjectPiece(object)) + value);
            Check(line.size() == 6 && line[1] == "-cc" && line[2] == address && line[3] == arguments[3] && line[4] == arguments[4]
                      && line[5] == value,
                  "the argument line splits into the same six arguments");
        }
    }
    for (const int object : OtherObjects) {
        Check(ObjectPiece(object).empty(), "no piece for an object that is not settable");
        // With the identifier and type letter absent, the value moves from index 5 to index 3, and
        // stays unconverted.
        const std::vector<std::string> arguments = ObjectWriteArguments(address, object, value, Encoding);
        Check(arguments.size() == 4 && arguments[2] == address && arguments[3] == value, "an unknown object adds no piece");
    }
}

void CheckCommandButton(const std::string &address, const std::string &commandText)
{
    const std::vector<std::string> arguments = CommandButtonArguments(address, commandText, Encoding);
    const std::vector<std::string> words = SplitArgumentLine(commandText);
    // A command text without words is allowed and leaves just the three fixed arguments.
    Check(arguments.size() == 3 + words.size(), "version, end of options, address, then the command's words");
    Check(arguments[0] == "-v1" && arguments[1] == "--" && arguments[2] == address, "the fixed head");
    for (size_t i = 0; i < words.size(); ++i)
        Check(arguments[3 + i] == Utf8ToClockText(words[i], Encoding), "each word in the clocks' encoding");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    CheckSplit(input);
    const std::vector<std::string> lines = Lines(input);
    CheckQuotedRoundTrip(lines);
    const std::string address = lines[0];
    const std::string value = lines.size() > 1 ? lines[1] : std::string();
    // With fewer than three lines the whole input doubles as the command text: "a\nb" gives
    // address "a", value "b" and command "a\nb".
    const std::string commandText = lines.size() > 2 ? lines[2] : std::string(input);
    CheckObjectWrite(address, value);
    CheckCommandButton(address, commandText);
    return 0;
}
