#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvane {

// Said once after a read in which devices answered from shared addresses:
// "地址冲突：" and the addresses joined by "、", then on a second line
// "同一地址有多台设备应答，请逐台接入后再修改。".
std::string conflictReadMessage(std::span<const std::string> addresses);

// A write to an address in conflict is refused: "地址冲突：<address>", then
// "不能下发参数" on a second line.
std::string conflictWriteMessage(std::string_view address);

} // namespace korvane
