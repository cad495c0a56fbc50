/*
 * Words the messages for an address that several devices share. The separator goes before each
 * address but the first, so a single address stands alone.
 */
#include "conflict_message.h"

#include "form/wording.h"

namespace korvane {

std::string conflictReadMessage(std::span<const std::string> addresses)
{
    std::string list;
    for (std::size_t i = 0; i < addresses.size(); ++i)
        list += (i > 0 ? words("Wording", "、") : std::string()) + addresses[i];
    return fillIn(words("Wording", "地址冲突：%1\n同一地址有多台设备应答，请逐台接入后再修改。"), {list});
}

std::string conflictWriteMessage(std::string_view address)
{
    return fillIn(words("Wording", "地址冲突：%1\n不能下发参数"), {address});
}

} // namespace korvane
