/*
 * Builds the steps of a write run from an object number with a typed value, or from a button's
 * command text. Both ways fill a step with two views of one write: the words shown to the operator
 * and the arguments snmpset gets. Item stays empty here.
 */
#include "snmpset/WriteStep.h"

#include "snmpset/ArgumentLine.h"
#include "platform/TextCodec.h"

WriteStep ObjectWriteStep(const WriteTarget &target, int clock, int objectNumber, const std::string &value,
                          const std::string &clockEncoding, std::chrono::milliseconds waitBefore)
{
    const std::vector<std::string> piece = SplitArgumentLine(ObjectPiece(objectNumber));
    // Only type "s" has its characters checked against the clocks' encoding.
    const bool text = piece.size() > 1 && piece[1] == "s";
    // The values go in by position, so this list must follow the field order of WriteStep; swapped
    // strings would still compile.
    return {waitBefore,
            clock,
            target,
            {},
            piece.size() > 0 ? piece[0] : std::string(),
            piece.size() > 1 ? piece[1] : std::string(),
            value,
            ObjectWriteArguments(target.Address, objectNumber, value, clockEncoding),
            text ? CharactersNotInClockEncoding(value, clockEncoding) : std::string()};
}

WriteStep CommandButtonStep(const WriteTarget &target, int clock, const std::string &commandText,
                            const std::string &clockEncoding, std::chrono::milliseconds waitBefore)
{
    // Whatever the text holds: a short or malformed one still shows what was sent.
    const std::vector<std::string> words = SplitArgumentLine(commandText);
    // Everything from the third word on, joined by single blanks: words {o, s, a, b} give "a b".
    std::string value;
    for (size_t i = 2; i < words.size(); ++i)
        value += (i > 2 ? " " : "") + words[i];
    return {waitBefore,
            clock,
            target,
            {},
            words.size() > 0 ? words[0] : std::string(),
            words.size() > 1 ? words[1] : std::string(),
            value,
            CommandButtonArguments(target.Address, commandText, clockEncoding),
            CharactersNotInClockEncoding(commandText, clockEncoding)};
}

std::string DescribeWrite(const WriteStep &step)
{
    return step.Target.Address + "（编号 " + step.Target.Number + "）" + step.Object + " " + step.Type + " "
        + step.Value;
}
