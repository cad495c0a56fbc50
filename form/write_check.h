#pragma once

#include "form/form_view.h"
#include "form/refusal.h"
#include "protocol/write_sequence.h"

#include <array>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

// The place of a field's control among the fields: the first field with that control.
constexpr std::size_t controlIndex(Field field)
{
    const std::string_view control = fieldInfo(field).control;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (control == kFields[i].control)
            return i;
    return static_cast<std::size_t>(field);
}

// The form as the write button finds it, texts in UTF-8.
struct WriteForm {
    std::string device;  // text of the device pop-up; empty when none is chosen
    std::array<std::string, kFields.size()> texts{};  // by control (controlIndex); DHCP "on" or "off"
    bool tenDigit = false;
    // The device's bytes the text fields were filled from where they are not
    // UTF-8 (heldTexts): a field still as shown writes these bytes.
    Settings filledFrom;

    // The text of a field's control: both forms of the card are the one field's.
    std::string& text(Field field) { return texts[controlIndex(field)]; }
    const std::string& text(Field field) const { return texts[controlIndex(field)]; }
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
