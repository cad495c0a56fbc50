#pragma once

#include "form/fields.h"
#include "form/refusal.h"
#include "protocol/ipv4.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Values to put in place of the device's own; an absent value keeps it.
struct FieldChanges {
    std::optional<Ipv4> ip;
    std::optional<Ipv4> mask;
    std::optional<Ipv4> gateway;
    std::optional<Ipv4> dns;
    std::optional<std::string> serverAddr;
    std::optional<std::uint16_t> serverPort;
    std::optional<std::string> deviceId;
    std::optional<std::uint32_t> card;
    std::optional<bool> dhcp;

    bool empty() const { return *this == FieldChanges{}; }
    bool operator==(const FieldChanges&) const = default;
};

// Checks one text as the value of a field and stores it. Addresses must be
// strictly dotted, the card 1 to 4294967295 (hexadecimal digits for card,
// decimal digits for card10), the port a whole number 0 to 65535, DHCP on or
// off (also 1/0, true/false, yes/no), texts valid UTF-8 within the field's
// limit. Gives false, storing nothing, for a refused value.
bool setChangeField(FieldChanges& changes, Field field, std::string_view text);

// The value of a field as the user writes it, a text setChangeField takes:
// dotted addresses, the port in decimal, the card in 8 hexadecimal digits
// (card10: 10 decimal digits), DHCP on or off, the device ID without the
// blanks the write drops. Empty when the changes give no value.
std::string changeText(const FieldChanges& changes, Field field);

} // namespace korvane
