#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How a field becomes a 32-bit signed integer, as an ODBC driver converts to an integer type:
// a number is truncated toward zero (12.5 gives 12) and must then fit in 32 bits; a text converts
// when it is a decimal number with optional blanks around it (" 12 ", "1.0", "-3e2"), by the same
// rule. Anything else (letters, "0x10", "inf", a number out of range) gives no value.
std::optional<int32_t> IntegerFromNumber(double value);
std::optional<int32_t> IntegerFromText(const std::string &text);

// A text that is a plain whole number, as an integer: decimal digits without a leading zero ("0" is one),
// with "-" before a number other than 0, at most 15 digits, all of which a number cell keeps. Anything
// else stays a text, so that a number cell never shows other than what was written: "007", "2E1", "+5",
// " 12", "12.0", "-0", "", "A-01".
std::optional<int64_t> WholeNumberFromText(const std::string &text);
