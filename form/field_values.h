#pragma once

#include "form/fields.h"
#include "form/refusal.h"
#include "protocol/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

// Puts each value the changes give in place of the settings' own. Texts are
// the bytes to store: those the settings hold where they are not UTF-8 and the
// change leaves them as shown (storedText).
void putChanges(Settings& settings, const Settings& changes);

// The key of the settings' value a field gives: its own, card10's the card's.
std::string_view valueKey(Field field);

// The settings' value a field gives, of the type its layout row holds.
template <typename Value>
const std::optional<Value>& settingsValue(const Settings& settings, Field field)
{
    return settings.*std::get<std::optional<Value> Settings::*>(layoutRow(valueKey(field))->value);
}

// Checks one text as the value of a field and stores it. Addresses must be
// strictly dotted, the card 1 to 4294967295 (hexadecimal digits for card,
// decimal digits for card10), the port a whole number 0 to 65535, DHCP on or
// off (also 1/0, true/false, yes/no), texts valid UTF-8 within the field's
// limit. Gives false, storing nothing, for a refused value.
bool setChangeField(Settings& changes, Field field, std::string_view text);

// The value of a field as the user writes it, a text setChangeField takes:
// dotted addresses, the port in decimal, the card in 8 hexadecimal digits
// (card10: 10 decimal digits), DHCP on or off, the device ID without the
// blanks the write drops. Empty when the changes give no value.
std::string changeText(const Settings& changes, Field field);

// Stores a text of the window's form as the value of a field: as
// setChangeField, but a text as typed, the device's bytes of filledFrom
// (heldTexts) where it is still as they are shown (storedText), and a switch
// on only for "on". A refused value stores nothing.
void setFormText(Settings& settings, Field field, std::string_view text, const Settings& filledFrom);

// The text the window's control of a field shows for the settings: as
// changeText, but texts as shown (shownText, blanks kept) and the ten-digit
// card 0 when there is none.
std::string formText(const Settings& settings, Field field);

} // namespace korvane
