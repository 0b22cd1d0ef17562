#include "workbook/driver/FieldConversion.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Whole numbers of up to this many digits keep every digit in a number cell, and a spreadsheet shows
// them in full.
constexpr size_t WholeNumberDigits = 15;

std::optional<double> NumberFromText(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    const char *begin = text.data() + first;
    const char *end = text.data() + last + 1;
    if (*begin == '+')
        ++begin;
    // from_chars also takes "inf" and "nan"; only digits, a point, a sign and an exponent may pass.
    for (const char *p = begin; p < end; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int32_t> IntegerFromNumber(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    if (whole < INT32_MIN || whole > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(whole);
}

std::optional<int32_t> IntegerFromText(const std::string &text)
{
    const std::optional<double> value = NumberFromText(text);
    return value ? IntegerFromNumber(*value) : std::nullopt;
}

std::optional<int64_t> WholeNumberFromText(const std::string &text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > WholeNumberDigits
        || digits.find_first_not_of("0123456789") != std::string::npos
        || (digits[0] == '0' && (digits.size() > 1 || negative)))
        return std::nullopt;
    const int64_t value = std::stoll(digits);
    return negative ? -value : value;
}
