/*
 * Tells before a run whether the system has a route to its destinations, so that a missing network
 * is reported as such and not as a silent device.
 */
#include "network_check.h"

#include "platform/local_interface.h"
#include "protocol/memory_map.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QCoreApplication>

namespace korvane {

std::optional<QString> unreachableReason(const QString& address)
{
    // Connecting a datagram socket only picks the route; nothing goes out.
    QUdpSocket probe;
    // An application proxy would otherwise stand between the probe and the system's own routing.
    probe.setProxy(QNetworkProxy::NoProxy);
    probe.connectToHost(QHostAddress(address), kDevicePort);
    if (probe.state() == QAbstractSocket::ConnectedState || probe.waitForConnected(0))
        return std::nullopt;
    return probe.errorString();
}

std::optional<QString> firstUnreachable(const QStringList& addresses)
{
    // Stops at the first failure. Both texts go into one arg() call, so a percent sign in the
    // first cannot be taken for a placeholder.
    for (const QString& address : addresses)
        if (const auto reason = unreachableReason(address))
            return QCoreApplication::translate("CommandLine", "地址不可达：%1（%2）").arg(address, *reason);
    return std::nullopt;
}

bool hasBroadcastNetwork()
{
    return !broadcastAddresses(systemInterfaces()).isEmpty();
}

} // namespace korvane
