/*
 * Builds the unconfirmed-write message by plain joining, with the labels taken from the field
 * table and no translation. A missing reply is settled first, so differing fields are listed only
 * when the device answered.
 */
#include "messages.h"

#include "form/fields.h"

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

} // namespace korvane
