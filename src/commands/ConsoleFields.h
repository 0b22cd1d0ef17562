#pragma once

#include "resources/ControlIds.h"

#include <QString>

#include <cstdint>

// The console's fields: the values that it exchanges with its controls, read by every command before
// it acts.
struct ConsoleFields
{
    bool AutoSave = false;        // check box 1018
    bool AllDevices = false;      // check box 1019
    uint32_t BrightnessLevel = 0; // edit 1021, 0 to 20
    uint32_t Position = 0;        // edit 1022, 0 to 100
    uint32_t Brightness = 0;      // edit 1023, 0 to 60
    uint32_t SyncPeriod = 0;      // edit 1026, 0 to 200
    bool SameDay = false;         // check box 1035
    QString CountdownText;        // edit 1037
};

// One number edit of the exchange: its control, its field and its range.
struct NumberFieldRule
{
    int ControlId;
    uint32_t ConsoleFields::*Field;
    uint32_t Minimum;
    uint32_t Maximum;
};

// The number edits in exchange order.
inline constexpr NumberFieldRule NumberFieldRules[] = {
    {BrightnessLevelEdit, &ConsoleFields::BrightnessLevel, 0, 20},
    {PositionEdit, &ConsoleFields::Position, 0, 100},
    {BrightnessEdit, &ConsoleFields::Brightness, 0, 60},
    {SyncPeriodEdit, &ConsoleFields::SyncPeriod, 0, 200},
};

const NumberFieldRule *FindNumberFieldRule(int controlId);

enum class NumberCheck { Valid, NotANumber, OutOfRange };

// Reads an edit's text as an unsigned decimal number (blanks around it allowed). A number outside the
// range is still stored in value, as the exchange keeps it in the field.
NumberCheck ParseNumberField(const QString &text, uint32_t minimum, uint32_t maximum, uint32_t &value);

// The messages of the exchange.
QString NumberMessage();
QString RangeMessage(uint32_t minimum, uint32_t maximum);
