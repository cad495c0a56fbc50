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
    if (const auto bytes = record.serverAddrBytes(); bytes && !isUtf8(*bytes))
        held.serverAddr = *bytes;
    held.deviceId = record.deviceIdBytes.value_or(std::string());
    return held;
}

FormView recordToForm(const DeviceRecord& record, bool tenDigit)
{
    FormView view;
    view.serverAddr = record.serverAddr().value_or(std::string(kShownServerAddr));
    view.serverPort = std::to_string(record.port.value_or(kShownPort));
    view.mac = record.mac ? record.mac->toString() : std::string(kShownMac);
    view.deviceId = record.deviceId.value_or(std::string(kShownDeviceId));
    view.lockDeviceId = startsWithLetters(view.deviceId, 'Q', 'Z');
    // Without a card the ten-digit form still shows the number 0.
    view.manageCard = tenDigit ? cardDecimalText(record.mCard.value_or(0))
                               : record.mCard ? formatHex8(*record.mCard) : std::string();
    view.ipAddr = addressText(record.addr);
    view.mask = addressText(record.mask);
    view.gateway = addressText(record.gateway);
    view.dns = addressText(record.dns);
    view.dhcp = record.dhcp.value_or(false);
    return view;
}

} // namespace korvane
