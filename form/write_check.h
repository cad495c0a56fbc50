#pragma once

#include "form/form_view.h"
#include "form/refusal.h"
#include "protocol/write_sequence.h"

#include <string>
#include <string_view>
#include <variant>

namespace korvane {

// The form as the write button finds it, texts in UTF-8.
struct WriteForm {
    std::string device;  // text of the device pop-up; empty when none is chosen
    std::string serverAddr;
    std::string serverPort;
    bool dhcp = false;
    bool tenDigit = false;
    std::string manageCard;
    std::string ipAddr;
    std::string gateway;
    std::string mask;
    std::string dns;
    std::string deviceId;
    // The device's bytes the two text fields were filled from where they are
    // not UTF-8: a field still as shown writes these bytes.
    HeldTexts filledFrom;
};

// The object name of the window's device pop-up.
inline constexpr std::string_view kDevicePopUp = "pmuBoxAddr";

// The refusal of a device pop-up text that names no device: "请选择设备地址",
// in the user's language.
Refusal noDeviceRefusal(std::string_view popupText);

struct WritePlan {
    std::string device;  // where the five datagrams go
    Settings parameters;
};

// Checks the settings a write would store before anything is sent, in the
// window's order: a device is chosen, then the card (1 to 4294967295), the
// server port, the IP address, gateway, mask and DNS are given. The first
// failing check decides: the pop-up's refusal (noDeviceRefusal), or one of
// the device (where), the field's key, the value's text (empty when absent)
// and the field's own message: "卡号错误", "端口错误" or "ip地址错误". Gives
// the settings as a write stores them: the device ID without surrounding blanks.
std::variant<Settings, Refusal> checkSettings(std::string_view device, const Settings& settings);

// Reads the form's texts and checks them with checkSettings; a refusal of a
// field names its control (where) and the text as typed.
std::variant<WritePlan, Refusal> checkWrite(const WriteForm& form);

// A device is chosen when the pop-up's text has at least 7 characters.
bool isDeviceChosen(std::string_view popupText);

} // namespace korvane
