#pragma once

#include "protocol/write_verification.h"

#include <string>
#include <string_view>

namespace korvane {

// The form's label of a field, as the unconfirmed-write message names it:
// 服务器地址, 端口, 管理卡, DHCP, IP 地址, 网关, Mask, DNS, 设备编号.
std::string formLabel(WriteField field);

// The two-line message for an unconfirmed write:
// "下发参数未被设备确认：" + device + "\n" + ("设备没有应答" | "不一致：" + labels joined by "、").
// Empty for a confirmed or superseded write.
std::string unconfirmedMessage(std::string_view device, const WriteVerdict& verdict);

} // namespace korvane
