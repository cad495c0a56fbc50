#pragma once

#include <QHostAddress>
#include <QList>
#include <QStringList>

#include "protocol/address_change.h"

#include <vector>

namespace korvane {

// What the link needs to know about one network adapter of the machine.
// Kept apart from QNetworkInterface so the selection rules can be checked
// with made-up adapters (a laptop with a wired and a wireless one, say).
struct LocalInterface {
    struct Entry {
        QHostAddress address;
        QHostAddress broadcast;  // null when the network has none
        QHostAddress netmask;
    };

    bool up = false;
    bool running = false;
    bool loopback = false;
    bool canBroadcast = false;
    QList<Entry> entries;
    int index = 0;  // the system's number for it; 0: not known
    QString name;         // the system's name for it ("eth0"; on Windows Qt's own, "ethernet_32769")
    QString displayName;  // the name a person knows it by (on Windows the friendly "Ethernet 2"); empty: name
};

// The plain IPv4 form of an address (an IPv4-mapped IPv6 address included),
// or a null address when it has none.
QHostAddress plainIpv4(const QHostAddress& address);

// The name a person knows the adapter by (its displayName, else its name).
QString shownName(const LocalInterface& adapter);

// The shown name of the adapter with this index, or the index as text when
// none of these has it.
QString adapterName(const QList<LocalInterface>& interfaces, int index);

// The machine's adapters as the system reports them right now.
QList<LocalInterface> systemInterfaces();

// The IPv4 broadcast address of every network on an up, running, non-loopback
// adapter, each once, in adapter order.
QList<QHostAddress> broadcastAddresses(const QList<LocalInterface>& interfaces);

// The broadcast address of the network of an up, running adapter that holds
// the device's address (where one broadcast reaches every device that could
// answer from it), or a null address when no adapter's network does.
QHostAddress adapterBroadcast(const QList<LocalInterface>& interfaces, const QHostAddress& device);

// Where a broadcast read reaches whatever answers from the device's address:
// the adapter's network that holds it, or, for an address outside every
// network of the machine, every network (a device in another subnet on one
// of the links hears it there, and answers through it); each as dotted text.
QStringList proofBroadcasts(const QList<LocalInterface>& interfaces, const QHostAddress& device);

// The IPv4 network of every address of an up, non-loopback adapter: where a
// device can be reached without a router.
std::vector<Ipv4Network> localNetworks(const QList<LocalInterface>& interfaces);

// Every IPv4 address of every adapter, whatever its state: a datagram from
// any of them was sent by this machine.
QList<QHostAddress> ownAddresses(const QList<LocalInterface>& interfaces);

// Whether source is one of own. IPv4-mapped IPv6 sources count as their IPv4
// address, since a dual-stack socket reports them that way.
bool isOwnAddress(const QList<QHostAddress>& own, const QHostAddress& source);

} // namespace korvane
