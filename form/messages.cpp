#include "messages.h"

#include "form/fields.h"
#include "protocol/memory_map.h"
#include "form/wording.h"

namespace korvane {

std::string unconfirmedMessage(std::string_view device, const WriteVerdict& verdict)
{
    if (verdict.confirmed || verdict.superseded)
        return {};
    std::string reason;
    if (!verdict.anyReply) {
        reason = words("Wording", "设备没有应答");
    } else {
        std::string labels;
        for (std::size_t i = 0; i < verdict.differing.size(); ++i) {
            if (i > 0)
                labels += words("Wording", "、");
            labels += words("Fields", formLabel(verdict.differing[i]));
        }
        reason = fillIn(words("Wording", "不一致：%1"), {labels});
    }
    return fillIn(words("Wording", "下发参数未被设备确认：%1\n%2"), {device, reason});
}

std::string bindFailedMessage(std::string_view reason)
{
    return fillIn(words("Wording", "无法使用 UDP 端口 %1："), {std::to_string(kDevicePort)}) + std::string(reason);
}

} // namespace korvane
