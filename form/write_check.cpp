#include "write_check.h"

#include "form/card_number.h"
#include "form/port_value.h"
#include "form/text_util.h"
#include "form/wording.h"
#include "protocol/ipv4.h"

namespace korvane {

std::string writeErrorMessage(WriteError error)
{
    switch (error) {
    case WriteError::NoDevice:
        return words("Wording", "请选择设备地址");
    case WriteError::CardNumber:
        return words("Wording", "卡号错误");
    case WriteError::ServerPort:
        return words("Wording", "端口错误");
    case WriteError::IpAddress:
        return words("Wording", "ip地址错误");
    }
    return {};
}

bool isDeviceChosen(std::string_view popupText)
{
    return utf8Length(popupText) >= 7;
}

std::variant<WritePlan, WriteError> checkWrite(const WriteForm& form)
{
    if (!isDeviceChosen(form.device))
        return WriteError::NoDevice;
    const auto card = parseCardForWrite(form.manageCard, form.tenDigit);
    if (!card)
        return WriteError::CardNumber;
    // The port field takes any text; 70000 would go out as 4464 and an
    // empty field as 0, and the verified write would confirm them.
    const auto port = parseWholePort(form.serverPort);
    if (!port)
        return WriteError::ServerPort;

    WritePlan plan;
    plan.device = form.device;
    auto& p = plan.parameters;
    const std::pair<const std::string*, Ipv4Bytes*> addresses[] = {
        {&form.ipAddr, &p.ip}, {&form.gateway, &p.gateway}, {&form.mask, &p.mask}, {&form.dns, &p.dns}};
    for (const auto& [text, bytes] : addresses) {
        const auto parsed = Ipv4::parse(*text);
        if (!parsed)
            return WriteError::IpAddress;
        *bytes = parsed->bytes;
    }
    p.port = *port;
    p.dhcp = form.dhcp;
    p.card = *card;
    p.serverAddr = form.serverAddr;
    p.deviceId = std::string(trimWhiteSpace(form.deviceId));
    return plan;
}

} // namespace korvane
