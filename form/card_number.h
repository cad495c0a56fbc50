#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The management card number has two written forms: 8 hexadecimal digits
// (as devices report it) and 10 zero-padded decimal digits ("10位").

// The card number in its 10-digit form: "0000000255" for 255.
std::string cardDecimalText(std::uint32_t card);

// The text read as a hexadecimal number, written in decimal with at least 10
// digits. Never fails: a text that is not hexadecimal gives "0000000000".
std::string CardHexToDecimal(std::string_view hexText);

// The low 32 bits of the text read as a decimal number, as exactly 8
// upper-case hexadecimal digits. Never fails.
std::string CardDecimalToHex(std::string_view decimalText);

// The card number to write: after trimWhiteSpace the text must be only
// decimal digits (tenDigit) or only hexadecimal digits (not tenDigit), with a
// value from 1 to 4294967295. Anything else gives nothing.
std::optional<std::uint32_t> parseCardForWrite(std::string_view text, bool tenDigit);

// The text the card field shows after the user clicked the ten-digit box into
// the state nowChecked, or nothing when the text stays as it is.
std::optional<std::string> cardTextAfterToggle(std::string_view text, bool nowChecked);

// What Return in the card field does to the box and the field.
enum class CardReturnAction {
    None,          // not Return: nothing happens
    UncheckBox,    // 8 characters: the hexadecimal form
    CheckBox,      // 10 characters: the decimal form
    ClearText,     // any other length
};
// key is the text of the released key; only carriage return or line feed as
// its first character counts as Return. Lengths are counted in characters.
CardReturnAction cardReturnAction(std::string_view text, std::string_view key);

} // namespace korvane
