#include "conflict_message.h"

namespace korvane {

namespace {

constexpr std::string_view kConflict = "地址冲突：";

} // namespace

std::string conflictReadMessage(std::span<const std::string> addresses)
{
    std::string text(kConflict);
    for (std::size_t i = 0; i < addresses.size(); ++i)
        text += (i > 0 ? "、" : "") + addresses[i];
    return text + "\n同一地址有多台设备应答，请逐台接入后再修改。";
}

std::string conflictWriteMessage(std::string_view address)
{
    return std::string(kConflict) + std::string(address) + "\n不能下发参数";
}

} // namespace korvane
