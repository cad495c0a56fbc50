#include "messages.h"

#include "form/fields.h"
#include "protocol/memory_map.h"

namespace korvane {

std::string unconfirmedMessage(std::string_view device, const WriteVerdict& verdict)
{
    if (verdict.confirmed || verdict.superseded)
        return {};
    std::string text = "下发参数未被设备确认：";
    text += device;
    text += '\n';
    if (!verdict.anyReply)
        return text + "设备没有应答";
    text += "不一致：";
    for (std::size_t i = 0; i < verdict.differing.size(); ++i) {
        if (i > 0)
            text += "、";
        text += formLabel(verdict.differing[i]);
    }
    return text;
}

std::string bindFailedMessage(std::string_view reason)
{
    return "无法使用 UDP 端口 " + std::to_string(kDevicePort) + "：" + std::string(reason);
}

} // namespace korvane
