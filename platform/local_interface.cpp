#include "local_interface.h"

#include <QNetworkInterface>

namespace korvane {

// An IPv4 address mapped into IPv6, ::ffff:a.b.c.d, becomes plain a.b.c.d, since QHostAddress does
// not treat the two as equal by default. Other IPv6 addresses, such as ::1, give a null address.
QHostAddress plainIpv4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(ipv4) : QHostAddress();
}

QList<LocalInterface> systemInterfaces()
{
    QList<LocalInterface> result;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& adapter : all) {
        const auto flags = adapter.flags();
        LocalInterface info;
        info.index = adapter.index();
        info.name = adapter.name();
        info.displayName = adapter.humanReadableName();
        info.up = flags.testFlag(QNetworkInterface::IsUp);
        info.running = flags.testFlag(QNetworkInterface::IsRunning);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        info.canBroadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
        const auto entries = adapter.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            info.entries.append({entry.ip(), entry.broadcast(), entry.netmask()});
        result.append(info);
    }
    return result;
}

QString shownName(const LocalInterface& adapter)
{
    return adapter.displayName.isEmpty() ? adapter.name : adapter.displayName;
}

QString adapterName(const QList<LocalInterface>& interfaces, int index)
{
    for (const LocalInterface& adapter : interfaces)
        if (adapter.index == index && !shownName(adapter).isEmpty())
            return shownName(adapter);
    return QString::number(index);
}

QList<QHostAddress> broadcastAddresses(const QList<LocalInterface>& interfaces)
{
    QList<QHostAddress> result;
    for (const LocalInterface& adapter : interfaces) {
        if (!adapter.up || !adapter.running || adapter.loopback || !adapter.canBroadcast)
            continue;
        for (const auto& entry : adapter.entries) {
            if (entry.address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QHostAddress broadcast = plainIpv4(entry.broadcast);
            // An entry may have no broadcast address, and two adapters on one network share
            // theirs; listed twice, it would get each datagram twice.
            if (broadcast.isNull() || result.contains(broadcast))
                continue;
            result.append(broadcast);
        }
    }
    return result;
}

QHostAddress adapterBroadcast(const QList<LocalInterface>& interfaces, const QHostAddress& device)
{
    const QHostAddress ip = plainIpv4(device);
    if (ip.isNull())
        return {};
    for (const LocalInterface& adapter : interfaces) {
        if (!adapter.up || !adapter.running || adapter.loopback || !adapter.canBroadcast)
            continue;
        for (const auto& entry : adapter.entries) {
            const QHostAddress address = plainIpv4(entry.address);
            const QHostAddress mask = plainIpv4(entry.netmask);
            const QHostAddress broadcast = plainIpv4(entry.broadcast);
            if (address.isNull() || mask.isNull() || broadcast.isNull())
                continue;
            if ((address.toIPv4Address() & mask.toIPv4Address()) == (ip.toIPv4Address() & mask.toIPv4Address()))
                return broadcast;
        }
    }
    return {};
}

QStringList proofBroadcasts(const QList<LocalInterface>& interfaces, const QHostAddress& device)
{
    const QHostAddress ip = plainIpv4(device);
    if (ip.isNull())
        return {};
    if (const QHostAddress broadcast = adapterBroadcast(interfaces, ip); !broadcast.isNull())
        return {broadcast.toString()};
    if (onLocalNetwork(Ipv4::fromNumber(ip.toIPv4Address()), localNetworks(interfaces)))
        return {};
    QStringList all;
    for (const QHostAddress& broadcast : broadcastAddresses(interfaces))
        all.append(broadcast.toString());
    return all;
}

std::vector<Ipv4Network> localNetworks(const QList<LocalInterface>& interfaces)
{
    std::vector<Ipv4Network> result;
    for (const LocalInterface& adapter : interfaces) {
        // An interface that is up but not running still counts here, unlike in
        // broadcastAddresses().
        if (!adapter.up || adapter.loopback)
            continue;
        for (const auto& entry : adapter.entries) {
            const QHostAddress address = plainIpv4(entry.address);
            const QHostAddress mask = plainIpv4(entry.netmask);
            if (address.isNull() || mask.isNull())
                continue;
            result.push_back({Ipv4::fromNumber(address.toIPv4Address()), Ipv4::fromNumber(mask.toIPv4Address())});
        }
    }
    return result;
}

QList<QHostAddress> ownAddresses(const QList<LocalInterface>& interfaces)
{
    QList<QHostAddress> result;
    // No flags are checked: addresses of loopback and of interfaces that are down belong to the
    // machine too.
    for (const LocalInterface& adapter : interfaces) {
        for (const auto& entry : adapter.entries) {
            const QHostAddress address = plainIpv4(entry.address);
            if (!address.isNull() && !result.contains(address))
                result.append(address);
        }
    }
    return result;
}

bool isOwnAddress(const QList<QHostAddress>& own, const QHostAddress& source)
{
    const QHostAddress address = plainIpv4(source);
    return !address.isNull() && own.contains(address);
}

} // namespace korvane
