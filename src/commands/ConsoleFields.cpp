/*
 * Looks up the rule of a number edit and turns its text into a checked value, with the messages
 * for bad input.
 */
#include "commands/ConsoleFields.h"

const NumberFieldRule *FindNumberFieldRule(int controlId)
{
    for (const NumberFieldRule &rule : NumberFieldRules)
        if (rule.ControlId == controlId)
            return &rule;
    return nullptr;
}

NumberCheck ParseNumberField(const QString &text, uint32_t minimum, uint32_t maximum, uint32_t &value)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return NumberCheck::NotANumber;
    // Signs and inner blanks fail here, so "+5" and "1 2" are not numbers.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return NumberCheck::NotANumber;
    bool fits = false;
    // Above 4294967295 the conversion fails and value keeps its old content.
    const uint32_t number = digits.toUInt(&fits);
    if (!fits)
        return NumberCheck::NotANumber;
    // With the range 0 to 20, "25" stores 25 and returns OutOfRange.
    value = number;
    return number < minimum || number > maximum ? NumberCheck::OutOfRange : NumberCheck::Valid;
}

QString NumberMessage()
{
    return QString::fromUtf8("请输入一个正整数。");
}

QString RangeMessage(uint32_t minimum, uint32_t maximum)
{
    return QString::fromUtf8("请输入一个介于 %1 和 %2 之间的整数。").arg(minimum).arg(maximum);
}
