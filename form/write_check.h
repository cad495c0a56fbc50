#pragma once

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
};

enum class WriteError {
    NoDevice,    // "请选择设备地址"
    CardNumber,  // "卡号错误"
    ServerPort,  // "端口错误"
    IpAddress,   // "ip地址错误"
};

// The message the window shows for a refused write, in the user's language.
std::string writeErrorMessage(WriteError error);

struct WritePlan {
    std::string device;  // where the five datagrams go
    WriteParameters parameters;
};

// Checks the whole form before anything is sent: the device, the card number,
// the server port, then the IP address, gateway, mask and DNS. The first
// failing check decides.
std::variant<WritePlan, WriteError> checkWrite(const WriteForm& form);

// A device is chosen when the pop-up's text has at least 7 characters.
bool isDeviceChosen(std::string_view popupText);

} // namespace korvane
