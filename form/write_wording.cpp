/*
 * Builds the unconfirmed-write message in the user's language. The reason is made first, either no
 * reply or the list of differing labels, and then set into a translated frame together with the
 * device, so a translation may reorder the parts.
 */
#include "write_wording.h"

#include "form/wording.h"

namespace korvane {

std::string formLabel(WriteField field)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new WriteField. DHCP, Mask and DNS read the same in every language and skip the
    // translator.
    switch (field) {
    case WriteField::ServerAddr: return words("Wording", "服务器地址");
    case WriteField::Port: return words("Wording", "端口");
    case WriteField::ManageCard: return words("Wording", "管理卡");
    case WriteField::Dhcp: return "DHCP";
    case WriteField::IpAddr: return words("Wording", "IP 地址");
    case WriteField::Gateway: return words("Wording", "网关");
    case WriteField::Mask: return "Mask";
    case WriteField::Dns: return "DNS";
    case WriteField::DeviceId: return words("Wording", "设备编号");
    }
    return {};
}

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
            // The separator is translated too; untranslated, two labels give "IP 地址、Mask".
            if (i > 0)
                labels += words("Wording", "、");
            labels += formLabel(verdict.differing[i]);
        }
        reason = fillIn(words("Wording", "不一致：%1"), {labels});
    }
    return fillIn(words("Wording", "下发参数未被设备确认：%1\n%2"), {device, reason});
}

} // namespace korvane
