#pragma once

#include "form/field_values.h"
#include "form/address_message.h"
#include "protocol/device_record.h"
#include "protocol/write_sequence.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

namespace korvane {

// Whether a write gives the device another place on the network at its next
// boot: the IP address, mask or gateway differ from what it holds, and DHCP
// is off afterwards (with DHCP on, the network hands it an address).
bool changesAddress(const DeviceRecord& current, const Settings& next);

// What the checks need to know of the device and the network around it.
struct AddressCheck {
    QString device;  // where it answers now
    const DeviceRecord& current;
    const Settings& next;
    // The MAC of whoever answered from an address in the read ("" when its
    // block 0 was not heard), or nothing when no one did.
    std::function<std::optional<std::string>(const QString& address)> answeringAt;
    // Where a field's value came from: "--ip", or the plan column "ip".
    std::function<std::string(Field)> where;
    bool force = false;
    // The device answers on one of the machine's links from outside every
    // network of the machine: a new address outside them stays on that link,
    // where the tool reaches it the same way.
    bool onLinkOutside = false;
};

// The refusal of the new address (addressRefusal()), or nothing when it
// passes or does not change. Looks up the routes of this machine; sends
// nothing.
std::optional<Refusal> checkAddressWrite(const AddressCheck& check);

// What can be checked of a plan row's new address before any device is
// read: the mask and gateway when the row gives them, and whether this
// machine reaches the IP (unless force), refused as addressRefusal() says.
// Nothing when the row gives no IP or turns DHCP on.
std::optional<Refusal> checkPlannedAddress(const Settings& changes,
                                           const std::function<std::string(Field)>& where, bool force);

} // namespace korvane
