#include "form_view.h"

#include "form/card_number.h"
#include "form/text_util.h"

namespace korvane {

FormView recordToForm(const DeviceRecord& record, bool tenDigit)
{
    FormView view;
    view.serverAddr = record.serverAddr().value_or(std::string(kShownServerAddr));
    view.serverPort = record.port ? std::to_string(*record.port) : std::string(kShownPort);
    view.mac = record.mac.value_or(std::string(kShownMac));
    view.deviceId = record.deviceId.value_or(std::string(kShownDeviceId));
    view.lockDeviceId = startsWithLetters(view.deviceId, 'Q', 'Z');
    view.manageCard = tenDigit ? CardHexToDecimal(record.mCard.value_or("0")) : record.mCard.value_or("");
    view.ipAddr = record.addr.value_or("");
    view.mask = record.mask.value_or("");
    view.gateway = record.gateway.value_or("");
    view.dns = record.dns.value_or("");
    view.dhcp = record.dhcp.value_or(false);
    return view;
}

} // namespace korvane
