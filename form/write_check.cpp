/*
 * Decides whether a write may start. checkWrite turns the form's texts into Settings and hands
 * them to checkSettings, which works on settings alone; a refusal that names a field is then
 * rewritten to point at the control and the typed text.
 */
#include "write_check.h"

#include "form/card_number.h"
#include "form/field_values.h"
#include "form/port_value.h"
#include "form/text_util.h"
#include "form/wording.h"
#include "protocol/ipv4.h"
#include "protocol/utf8_text.h"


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
    // Counts characters rather than bytes: three Chinese characters take nine bytes but count as
    // 3, too few.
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
    // The order decides which refusal is seen when several addresses are absent. An empty
    // changeText means the address was not given.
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
    // Both card fields read the same control, so the text must be parsed in one form only;
    // otherwise "12345678" would be read as hexadecimal and then overwritten by its decimal
    // reading.
    for (const FieldInfo& info : kFields)
        if (inForm(info, form.tenDigit))
            setFormText(settings, info.id, form.text(info.id), form.filledFrom);

    auto checked = checkSettings(form.device, settings);
    if (const auto* refusal = std::get_if<Refusal>(&checked)) {
        // A refusal carries the key "card" for either form, and valueKey matches it to the one in
        // use. The key "device" matches no field, so that refusal passes unchanged.
        for (const FieldInfo& info : kFields)
            if (inForm(info, form.tenDigit) && valueKey(info.id) == refusal->field)
                return controlRefusal(info.id, form.text(info.id));
        return *refusal;
    }
    return WritePlan{form.device, std::get<Settings>(std::move(checked))};
}

} // namespace korvane
