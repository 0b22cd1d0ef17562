/*
 * Checks three conversions that draw whole numbers from cell values: lenient text to 32 bits,
 * double to 32 bits, and strict text to 64 bits. The first two cut fractions toward zero and must
 * fit int32_t; the third refuses the blanks, plus signs, fractions and exponents that the lenient
 * one takes. A refusal shows as std::nullopt.
 */
#include "workbook/driver/FieldConversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TextCase
{
    const char *Text;
    std::optional<int32_t> Expected;
};

// The value is judged, not the spelling: "3e2" is taken as 300, while 2147483648 is one past the
// largest int32_t and is refused. Blanks may surround a number but not split it.
const TextCase TextCases[] = {
    {"40", 40}, {" 12 ", 12}, {"+5", 5}, {"-7", -7}, {"1.0", 1}, {"12.5", 12}, {"-12.9", -12}, {"3e2", 300},
    {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt}, {"1e300", std::nullopt},
    {"abc", std::nullopt}, {"12abc", std::nullopt}, {"0x10", std::nullopt}, {"inf", std::nullopt},
    {"nan", std::nullopt}, {"1 2", std::nullopt}, {".", std::nullopt}, {"-", std::nullopt}, {"", std::nullopt},
    {"１２", std::nullopt}, // full-width digits are not a number to the driver
};

TEST(FieldConversion, TextConvertsWhenItIsADecimalNumber)
{
    for (const TextCase &c : TextCases)
        EXPECT_EQ(IntegerFromText(c.Text), c.Expected) << "text \"" << c.Text << "\"";
}

TEST(FieldConversion, NumbersTruncateTowardZeroAndMustFit)
{
    EXPECT_EQ(IntegerFromNumber(300.0), 300);
    EXPECT_EQ(IntegerFromNumber(12.5), 12);
    EXPECT_EQ(IntegerFromNumber(-0.5), 0);
    // The fraction goes before the range is judged, so this still fits.
    EXPECT_EQ(IntegerFromNumber(2147483647.9), 2147483647);
    EXPECT_EQ(IntegerFromNumber(2147483648.0), std::nullopt);
    EXPECT_EQ(IntegerFromNumber(-2147483649.0), std::nullopt);
    EXPECT_EQ(IntegerFromNumber(std::nan("")), std::nullopt);
    EXPECT_EQ(IntegerFromNumber(INFINITY), std::nullopt);
}

// Fifteen digits is the limit, and a double holds all such integers exactly. Spellings that a
// number would not give back, such as "007" or "-0", are refused, since a code stored as a number
// would lose characters.
TEST(FieldConversion, WholeNumbersArePlainDecimalTextsThatANumberCellKeepsExactly)
{
    const struct
    {
        const char *Text;
        std::optional<int64_t> Expected;
    } cases[] = {
        {"7", 7}, {"0", 0}, {"-3", -3}, {"1100", 1100},
        {"999999999999999", 999999999999999}, {"-999999999999999", -999999999999999},
        {"1000000000000000", std::nullopt}, // a 16th digit
        {" 12", std::nullopt}, {"12 ", std::nullopt}, {"1.0", std::nullopt}, {"12.0", std::nullopt},
        {"+5", std::nullopt}, {"-0", std::nullopt}, {"007", std::nullopt}, {"-007", std::nullopt},
        {"2E1", std::nullopt}, {"1e3", std::nullopt}, {"3e2", std::nullopt}, {"0x10", std::nullopt},
        {"12.5", std::nullopt}, {"A-01", std::nullopt}, {"01-A", std::nullopt}, {"-", std::nullopt},
        {"", std::nullopt}, {" ", std::nullopt}, {"inf", std::nullopt}, {"１２", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WholeNumberFromText(c.Text), c.Expected) << "text \"" << c.Text << "\"";
}

} // namespace
