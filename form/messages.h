#pragma once

#include "protocol/write_verification.h"

#include <string>
#include <string_view>

// The words both programs show a person, kept here so that the codecs below
// speak no language and the window and the tool say the same.
namespace korvane {

// The two-line message for an unconfirmed write:
// "下发参数未被设备确认：" + device + "\n" + ("设备没有应答" | "不一致：" + the
// fields' labels joined by "、"). Empty for a confirmed or superseded write.
std::string unconfirmedMessage(std::string_view device, const WriteVerdict& verdict);

} // namespace korvane
