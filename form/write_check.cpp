#include "write_check.h"

#include "form/card_number.h"
#include "form/field_values.h"
#include "form/port_value.h"
#include "form/text_util.h"
#include "form/wording.h"
#include "protocol/ipv4.h"
#include "protocol/utf8_text.h"

#include <utility>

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

std::variant<Settings, Refusal> checkSettings(std::string_view device, const Settings& settings)
{
    if (!isDeviceChosen(device))
        return noDeviceRefusal(device);
    const auto refused = [&](Field field) { return fieldRefusal(field, device, changeText(settings, field)); };
    if (!settings.card || *settings.card == 0)
        return refused(Field::Card);
    if (!settings.serverPort)
        return refused(Field::ServerPort);
    for (const Field field : {Field::Ip, Field::Gateway, Field::Mask, Field::Dns})
        if (changeText(settings, field).empty())
            return refused(field);
    Settings checked = settings;
    if (checked.deviceId)
        checked.deviceId = std::string(trimWhiteSpace(*checked.deviceId));
    return checked;
}

std::variant<WritePlan, Refusal> checkWrite(const WriteForm& form)
{
    Settings settings;
    settings.card = parseCardForWrite(form.manageCard, form.tenDigit);
    // The port field takes any text; 70000 would go out as 4464 and an
    // empty field as 0, and the verified write would confirm them.
    settings.serverPort = parseWholePort(form.serverPort);
    settings.ip = Ipv4::parse(form.ipAddr);
    settings.gateway = Ipv4::parse(form.gateway);
    settings.mask = Ipv4::parse(form.mask);
    settings.dns = Ipv4::parse(form.dns);
    settings.dhcp = form.dhcp;
    settings.serverAddr = storedText(form.serverAddr, form.filledFrom.serverAddr);
    settings.deviceId = storedText(form.deviceId, form.filledFrom.deviceId);

    auto checked = checkSettings(form.device, settings);
    if (const auto* refusal = std::get_if<Refusal>(&checked)) {
        if (refusal->field == noDeviceRefusal(form.device).field)
            return *refusal;
        const std::pair<Field, const std::string*> typed[] = {
            {Field::Card, &form.manageCard}, {Field::ServerPort, &form.serverPort}, {Field::Ip, &form.ipAddr},
            {Field::Gateway, &form.gateway}, {Field::Mask, &form.mask},           {Field::Dns, &form.dns}};
        for (const auto& [field, text] : typed)
            if (refusal->field == fieldInfo(field).key)
                return controlRefusal(field == Field::Card && form.tenDigit ? Field::Card10 : field, *text);
        return *refusal;
    }
    return WritePlan{form.device, std::get<Settings>(std::move(checked))};
}

} // namespace korvane
