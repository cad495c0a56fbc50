/*
 * Converts the card number between its hexadecimal and decimal forms. The conversions for display
 * take whatever text the field holds, while parseCardForWrite refuses what is not exactly a
 * number. The toggle and the Return key tell the forms apart by length alone, 8 or 10 characters.
 */
#include "card_number.h"

#include "form/numeric_value.h"
#include "form/text_util.h"
#include "protocol/device_record.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvane {

std::string cardDecimalText(std::uint32_t card)
{
    // The largest 32-bit value, 4294967295, has ten digits, so 16 bytes hold the text and its end.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%010lu", static_cast<unsigned long>(card));
    return buffer;
}

std::string CardHexToDecimal(std::string_view hexText)
{
    // The "&h" prefix has NumericValue read hexadecimal: "000000FF" becomes 255 and then
    // "0000000255".
    double value = std::trunc(NumericValue(std::string("&h") + std::string(hexText)));
    if (!std::isfinite(value))
        value = 0;
    char buffer[400];  // the largest finite double needs 309 digits
    std::snprintf(buffer, sizeof buffer, "%010.0f", value);
    return buffer;
}

std::string CardDecimalToHex(std::string_view decimalText)
{
    // Higher bits are dropped, not refused: "4294967297" gives "00000001".
    return formatHex8(truncateToLow32(NumericValue(decimalText)));
}

std::optional<std::uint32_t> parseCardForWrite(std::string_view text, bool tenDigit)
{
    const std::string_view digits = trimWhiteSpace(text);
    std::uint32_t value = 0;
    // No sign and no "0x" are taken for an unsigned number; a value past 32
    // bits is out of range rather than cut.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, tenDigit ? 10 : 16);
    // The end check refuses leftovers: "0x1F" in base 16 reads the 0 and stops at the x. Length is
    // not checked, so "1F" is taken as 31.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || value == 0)
        return std::nullopt;
    return value;
}

std::optional<std::string> cardTextAfterToggle(std::string_view text, bool nowChecked)
{
    // Only a text in the form being left is converted: ticking the box turns "000000FF" into
    // "0000000255", and unticking turns it back. Other lengths stay, so half-typed text is not
    // replaced.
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
