/*
 * Turns a device record into the texts of the window's form. shownSettings first fills the gaps,
 * then recordToForm formats each field from that copy, while heldTexts keeps the raw bytes a later
 * write needs.
 */
#include "form_view.h"

#include "form/card_number.h"
#include "form/field_values.h"
#include "form/text_util.h"

namespace korvane {

Settings shownSettings(const DeviceRecord& record)
{
    // Addresses and the card get no default here, so they stay absent when unreported.
    Settings shown = record.settings;
    shown.serverAddr = record.settings.serverAddr.value_or(std::string(kShownServerAddr));
    shown.serverPort = record.settings.serverPort.value_or(kShownPort);
    shown.deviceId = record.settings.deviceId.value_or(std::string(kShownDeviceId));
    shown.dhcp = record.settings.dhcp.value_or(false);
    return shown;
}

Settings heldTexts(const DeviceRecord& record)
{
    return {.serverAddr = heldBytes(record.settings.serverAddr), .deviceId = heldBytes(record.settings.deviceId)};
}

FormView recordToForm(const DeviceRecord& record)
{
    const Settings shown = shownSettings(record);
    FormView view;
    for (const FieldInfo& info : kFields)
        view.texts[static_cast<std::size_t>(info.id)] = formText(shown, info.id);
    view.mac = record.mac ? record.mac->toString() : std::string(kShownMac);
    // Tests the shown text, so a device that reported no ID, shown as "QZ", is locked too.
    view.lockDeviceId = startsWithLetters(view.text(Field::DeviceId), 'Q', 'Z');
    return view;
}

} // namespace korvane
