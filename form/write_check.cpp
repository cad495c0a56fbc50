#include "write_check.h"

#include "form/card_number.h"
#include "form/port_value.h"
#include "form/text_util.h"
#include "form/wording.h"
#include "protocol/ipv4.h"
#include "protocol/utf8_text.h"

#include <tuple>

namespace korvane {

namespace {

Refusal controlRefusal(Field field, std::string_view text)
{
    return fieldRefusal(field, fieldInfo(field).control, text);
}

} // namespace

Refusal noDeviceRefusal(std::string_view popupText)
{
    return {std::string(kDevicePopUp), "device", std::string(popupText), words("Wording", "请选择设备地址")};
}

bool isDeviceChosen(std::string_view popupText)
{
    return utf8Length(popupText) >= 7;
}

std::variant<WritePlan, Refusal> checkWrite(const WriteForm& form)
{
    if (!isDeviceChosen(form.device))
        return noDeviceRefusal(form.device);
    const auto card = parseCardForWrite(form.manageCard, form.tenDigit);
    if (!card)
        return controlRefusal(form.tenDigit ? Field::Card10 : Field::Card, form.manageCard);
    // The port field takes any text; 70000 would go out as 4464 and an
    // empty field as 0, and the verified write would confirm them.
    const auto port = parseWholePort(form.serverPort);
    if (!port)
        return controlRefusal(Field::ServerPort, form.serverPort);

    WritePlan plan;
    plan.device = form.device;
    auto& p = plan.parameters;
    const std::tuple<Field, const std::string*, std::optional<Ipv4>*> addresses[] = {{Field::Ip, &form.ipAddr, &p.ip},
                                                                            {Field::Gateway, &form.gateway, &p.gateway},
                                                                            {Field::Mask, &form.mask, &p.mask},
                                                                            {Field::Dns, &form.dns, &p.dns}};
    for (const auto& [field, text, bytes] : addresses) {
        const auto parsed = Ipv4::parse(*text);
        if (!parsed)
            return controlRefusal(field, *text);
        *bytes = parsed;
    }
    p.serverPort = *port;
    p.dhcp = form.dhcp;
    p.card = *card;
    p.serverAddr = storedText(form.serverAddr, form.filledFrom.serverAddr);
    p.deviceId = std::string(trimWhiteSpace(storedText(form.deviceId, form.filledFrom.deviceId)));
    return plan;
}

} // namespace korvane
