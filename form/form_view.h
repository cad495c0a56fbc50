#pragma once

#include "form/fields.h"
#include "protocol/device_record.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Shown in place of values the device has not reported.
inline constexpr std::string_view kShownServerAddr = "192.168.35.58";
inline constexpr std::uint16_t kShownPort = 80;
inline constexpr std::string_view kShownMac = "NULL";
inline constexpr std::string_view kShownDeviceId = "QZ";

// Whether a field has a place of its own in the form: the card only in the
// form the ten-digit box asks for.
constexpr bool inForm(const FieldInfo& info, bool tenDigit)
{
    return info.kind != FieldKind::Card || (info.id == Field::Card10) == tenDigit;
}

// What the parameter form shows for one device: the text of each field's
// control (DHCP "on" or "off"), the MAC, and whether the ID is locked.
struct FormView {
    std::array<std::string, kFields.size()> texts{};  // by Field
    std::string mac;
    bool lockDeviceId = false;  // the shown ID begins with "QZ": no more editing

    const std::string& text(Field field) const { return texts[static_cast<std::size_t>(field)]; }
    bool operator==(const FormView&) const = default;
};

// The settings the form shows for a device: those it reported, and in place
// of a server address, port, device ID or DHCP flag it did not report, the
// form's own (kShownServerAddr, kShownPort, kShownDeviceId, off).
Settings shownSettings(const DeviceRecord& record);

// The device's bytes behind the shown server address and device ID where
// they are not valid UTF-8, nothing otherwise: a write of a text still as
// shown stores them (storedText).
Settings heldTexts(const DeviceRecord& record);

// The form for a device record; both forms of the card are given, the
// ten-digit one 0 without a card.
FormView recordToForm(const DeviceRecord& record);

} // namespace korvane
