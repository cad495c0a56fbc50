#include "other_subnet.h"

#include "cli/network_check.h"
#include "platform/local_interface.h"
#include "platform/text_bridge.h"
#include "protocol/address_change.h"

namespace korvane {

bool outsideLocalNetworks(const QString& address)
{
    const auto ip = Ipv4::parse(toStdUtf8(address));
    return ip && !onLocalNetwork(*ip, localNetworks(systemInterfaces()));
}

QString firstUnreachedOutside(const QStringList& addresses, const DeviceLink& link)
{
    for (const QString& address : addresses)
        if (outsideLocalNetworks(address) && !link.outsideAdapter(address) && unreachableReason(address))
            return address;
    return {};
}

std::optional<QString> firstUnreachableAfterProof(const QStringList& addresses, const DeviceLink& link)
{
    QStringList routed;
    for (const QString& address : addresses)
        if (outsideLocalNetworks(address) && !link.outsideAdapter(address))
            routed.append(address);
    return firstUnreachable(routed);
}

} // namespace korvane
