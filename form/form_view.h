#pragma once

#include "protocol/device_record.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// What the parameter form shows for one device.
struct FormView {
    std::string serverAddr;
    std::string serverPort;
    std::string mac;
    std::string deviceId;
    std::string manageCard;
    std::string ipAddr;
    std::string mask;
    std::string gateway;
    std::string dns;
    bool dhcp = false;
    bool lockDeviceId = false;  // the shown ID begins with "QZ": no more editing

    bool operator==(const FormView&) const = default;
};

// Shown in place of values the device has not reported.
inline constexpr std::string_view kShownServerAddr = "192.168.35.58";
inline constexpr std::uint16_t kShownPort = 80;
inline constexpr std::string_view kShownMac = "NULL";
inline constexpr std::string_view kShownDeviceId = "QZ";

// The device's bytes behind the shown server address and device ID where
// they are not valid UTF-8, empty otherwise: a write of a text still as
// shown stores them (storedText).
struct HeldTexts {
    std::string serverAddr;
    std::string deviceId;
};
HeldTexts heldTexts(const DeviceRecord& record);

// The form for a device record; tenDigit says whether the card number is
// shown in its 10-digit decimal form.
FormView recordToForm(const DeviceRecord& record, bool tenDigit);

} // namespace korvane
