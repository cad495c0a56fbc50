#include "form_view.h"

#include "form/card_number.h"
#include "form/text_util.h"
#include "protocol/utf8_text.h"

namespace korvane {

namespace {

std::string addressText(const std::optional<Ipv4>& address)
{
    return address ? address->toString() : std::string();
}

} // namespace

HeldTexts heldTexts(const DeviceRecord& record)
{
    HeldTexts held;
    held.serverAddr = heldBytes(record.settings.serverAddr).value_or(std::string());
    held.deviceId = heldBytes(record.settings.deviceId).value_or(std::string());
    return held;
}

FormView recordToForm(const DeviceRecord& record, bool tenDigit)
{
    FormView view;
    view.serverAddr = shownText(record.settings.serverAddr).value_or(std::string(kShownServerAddr));
    view.serverPort = std::to_string(record.settings.serverPort.value_or(kShownPort));
    view.mac = record.mac ? record.mac->toString() : std::string(kShownMac);
    view.deviceId = shownText(record.settings.deviceId).value_or(std::string(kShownDeviceId));
    view.lockDeviceId = startsWithLetters(view.deviceId, 'Q', 'Z');
    // Without a card the ten-digit form still shows the number 0.
    view.manageCard = tenDigit ? cardDecimalText(record.settings.card.value_or(0))
                               : record.settings.card ? formatHex8(*record.settings.card) : std::string();
    view.ipAddr = addressText(record.settings.ip);
    view.mask = addressText(record.settings.mask);
    view.gateway = addressText(record.settings.gateway);
    view.dns = addressText(record.settings.dns);
    view.dhcp = record.settings.dhcp.value_or(false);
    return view;
}

} // namespace korvane
