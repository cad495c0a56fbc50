#pragma once

#include "platform/local_interface.h"
#include "platform/udp_link.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QUdpSocket>

#include <functional>
#include <utility>

// Made-up adapters for the broadcast rules, and a UDP link on loopback with a
// device beside it, for the tests of the link on real sockets.
namespace korvane::test {

using Interfaces = QList<LocalInterface>;

inline LocalInterface adapter(bool up, bool running, bool loopback, bool canBroadcast,
                              QList<std::pair<const char*, const char*>> entries)
{
    LocalInterface result{up, running, loopback, canBroadcast, {}, 0, {}};
    for (const auto& [address, broadcast] : entries)
        result.entries.append({QHostAddress(QString::fromLatin1(address)),
                               broadcast ? QHostAddress(QString::fromLatin1(broadcast)) : QHostAddress(), QHostAddress()});
    return result;
}

inline LocalInterface ethernet(const char* address, const char* broadcast)
{
    return adapter(true, true, false, true, {{address, broadcast}});
}

// An up, running Ethernet adapter with one network given in full.
inline LocalInterface network(const char* address, const char* mask, const char* broadcast)
{
    LocalInterface result{true, true, false, true, {}, 0, {}};
    result.entries.append({QHostAddress(QString::fromLatin1(address)), QHostAddress(QString::fromLatin1(broadcast)),
                           QHostAddress(QString::fromLatin1(mask))});
    return result;
}

inline LocalInterface loopbackAdapter()
{
    return adapter(true, true, true, false, {{"127.0.0.1", nullptr}, {"::1", nullptr}});
}

// A port on 127.0.0.1, held by a probe socket until the test lets it go
// right before binding it, so no other program can take it in between.
class ReservedPort {
public:
    ReservedPort()
    {
        if (!probe_.bind(QHostAddress::LocalHost, 0))
            qFatal("no free UDP port on 127.0.0.1: %s", qPrintable(probe_.errorString()));
        port_ = probe_.localPort();
    }
    quint16 port() const { return port_; }
    void release() { probe_.close(); }

private:
    QUdpSocket probe_;
    quint16 port_ = 0;
};

inline UdpLink::Options loopbackOptions(quint16 port, Interfaces interfaces)
{
    UdpLink::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.port = port;
    options.interfaces = [interfaces] { return interfaces; };
    return options;
}

using AdjustOptions = std::function<void(UdpLink::Options&)>;

inline UdpLink::Options adjustedOptions(quint16 port, Interfaces interfaces, const AdjustOptions& adjust)
{
    UdpLink::Options options = loopbackOptions(port, std::move(interfaces));
    if (adjust)
        adjust(options);
    return options;
}

// A link on a free port of 127.0.0.1 that sees the given adapters. It binds
// once its listeners are connected; until then the port stays reserved, and a
// test may keep it so to stand for another program holding the device port.
struct LoopbackLink {
    explicit LoopbackLink(Interfaces interfaces = {}, const AdjustOptions& adjust = {})
        : link(adjustedOptions(reserved.port(), std::move(interfaces), adjust))
    {
    }

    ReservedPort reserved;
    UdpLink link;

    quint16 port() const { return reserved.port(); }
    void bind()
    {
        reserved.release();
        link.bind();
    }
};

// A link on a free port of 127.0.0.1, whose own address that is, and a device
// at 127.0.0.2 sending to it. The link binds once its listeners are connected.
struct LinkAndDevice {
    explicit LinkAndDevice(const AdjustOptions& adjust = {})
        : link(adjustedOptions(reserved.port(), {loopbackAdapter()}, adjust))
    {
    }

    ReservedPort reserved;
    UdpLink link;
    QUdpSocket device;

    void bind()
    {
        reserved.release();
        link.bind();
        if (!device.bind(QHostAddress("127.0.0.2"), 0))
            qFatal("no UDP port on 127.0.0.2: %s", qPrintable(device.errorString()));
    }
    void deviceSends(const QByteArray& datagram) { device.writeDatagram(datagram, QHostAddress::LocalHost, link.port()); }
};

// A link on a free port of 127.0.0.1 whose one network broadcasts to
// 127.0.0.2, and a device there on the same port, for paced runs.
struct PacedPair {
    ReservedPort reserved;
    UdpLink link{loopbackOptions(reserved.port(), {loopbackAdapter(), ethernet("198.18.0.1", "127.0.0.2")})};
    QUdpSocket device;

    PacedPair()
    {
        reserved.release();
        link.bind();
        if (!device.bind(QHostAddress("127.0.0.2"), link.port()))
            qFatal("no UDP port on 127.0.0.2: %s", qPrintable(device.errorString()));
    }
    void deviceSends(const QByteArray& datagram) { device.writeDatagram(datagram, QHostAddress::LocalHost, link.port()); }
};

} // namespace korvane::test
