#include "card_number.h"

#include "form/numeric_value.h"
#include "form/text_util.h"
#include "protocol/device_record.h"

#include <cmath>
#include <cstdio>

namespace korvane {

std::string CardHexToDecimal(std::string_view hexText)
{
    double value = std::trunc(NumericValue(std::string("&h") + std::string(hexText)));
    if (!std::isfinite(value))
        value = 0;
    char buffer[400];  // the largest finite double needs 309 digits
    std::snprintf(buffer, sizeof buffer, "%010.0f", value);
    return buffer;
}

std::string CardDecimalToHex(std::string_view decimalText)
{
    return formatHex8(truncateToLow32(NumericValue(decimalText)));
}

std::optional<std::uint32_t> parseCardForWrite(std::string_view text, bool tenDigit)
{
    const std::string_view digits = trimBlanks(text);
    if (digits.empty())
        return std::nullopt;
    const unsigned base = tenDigit ? 10 : 16;
    std::uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (!tenDigit && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (!tenDigit && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::string> cardTextAfterToggle(std::string_view text, bool nowChecked)
{
    const std::size_t length = utf8Length(text);
    if (nowChecked && length == 8)
        return CardHexToDecimal(text);
    if (!nowChecked && length == 10)
        return CardDecimalToHex(text);
    return std::nullopt;
}

CardReturnAction cardReturnAction(std::string_view text, std::string_view key)
{
    if (key.empty() || (key.front() != '\r' && key.front() != '\n'))
        return CardReturnAction::None;
    switch (utf8Length(text)) {
    case 8:
        return CardReturnAction::UncheckBox;
    case 10:
        return CardReturnAction::CheckBox;
    default:
        return CardReturnAction::ClearText;
    }
}

} // namespace korvane
