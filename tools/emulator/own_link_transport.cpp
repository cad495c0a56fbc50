/*
 * Gives emulated devices links of their own: macvlan interfaces on a parent, one per distinct MAC.
 * start() makes them with the ip command, then opens a packet socket per link for broadcasts and a
 * UDP socket per pair of link and address for unicasts. Both hand datagrams to the receiver given
 * at construction, and send() replies through the UDP socket of the device's address. linkOf_
 * leads from a device's index to its link, and sockets_ is keyed by link and address; the methods
 * that act on a device look it up there, so they need a successful start() first. stop() closes
 * the sockets and deletes the links.
 */
#include "own_link_transport.h"

#include "arp_packet.h"
#include "udp_packet.h"

#include "protocol/mac.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace korvane::emulator {

namespace {

// Reads errno, so it has to be called before anything else that may change it, such as close().
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString addressText(std::uint32_t address)
{
    return QString::fromStdString(formatIpv4(address));
}

QString macText(const MacBytes& mac)
{
    return QString::fromStdString(Mac{mac}.toString());
}

// Named after the MAC the link starts with: two emulators in one namespace
// cannot pick the same name for different devices.
std::string linkNameFor(const MacBytes& mac)
{
    // Two letters and twelve digits make 14 characters, within the 15 that Linux allows an
    // interface name. MAC 02:00:0a:00:00:05 gives "kv02000a000005".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = "kv";
    for (const auto byte : mac) {
        name += kDigits[byte >> 4];
        name += kDigits[byte & 0x0F];
    }
    return name;
}

// The links of this emulator, told apart from another's in the namespace.
unsigned linkGroup()
{
    // A process ID is not 0, the group that interfaces belong to by default, so deleting this
    // group in stop() leaves those alone.
    return static_cast<unsigned>(::getpid());
}

QString placeText(const Ipv4Interface& place)
{
    return QStringLiteral("%1/%2").arg(addressText(place.address)).arg(place.prefix);
}

// Without a prefix route the links leave the namespace's routing table as it
// was; each device sends on its link, so it needs none.
QString addAddressLine(const std::string& link, const Ipv4Interface& place)
{
    return QStringLiteral("address add %1 broadcast + dev %2 noprefixroute").arg(placeText(place), QString::fromStdString(link));
}

bool writeSetting(const QString& path, const char* value)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(value) > 0;
}

} // namespace

// Feeds the lines to one ip process and blocks until it ends, giving its error text on failure. ip
// stops at the first line that fails and keeps what the earlier ones did, so a caller may have a
// half-made state to clean up. No lines count as success, which move() relies on when the links
// need no change.
std::optional<QString> runIpBatch(const QStringList& lines)
{
    if (lines.isEmpty())
        return std::nullopt;
    QProcess ip;
    ip.setProcessChannelMode(QProcess::SeparateChannels);
    ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
    if (!ip.waitForStarted())
        return QStringLiteral("cannot run ip: %1").arg(ip.errorString());
    ip.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // ip reads its batch until end of file, so without this it would wait for more lines and run
    // into the timeout below.
    ip.closeWriteChannel();
    // A few milliseconds: the link changes happen in the order asked.
    if (!ip.waitForFinished(10000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        return QStringLiteral("ip failed: %1").arg(QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
    return std::nullopt;
}

// Touches nothing on the network; the links and sockets come with start().
OwnLinkTransport::OwnLinkTransport(std::vector<EmulatedDevice>& devices, OwnLinkOptions options, Receiver receiver, QObject* parent)
    : QObject(parent)
    , devices_(devices)
    , options_(std::move(options))
    , receiver_(std::move(receiver))
{
}

// Removes the links even when nobody called stop(), since they would outlive the process in the
// namespace. After an earlier stop() there is nothing left to do.
OwnLinkTransport::~OwnLinkTransport()
{
    stop();
}

// Checks the parent, sets up ARP, makes the links, brings them up and opens the sockets, in that
// order, as each step needs the one before. Failures before the first batch return directly
// because no link exists yet; later ones go through stop() so that no link stays behind.
std::optional<QString> OwnLinkTransport::start(std::uint16_t port)
{
    port_ = port;
    const QString parent = QString::fromStdString(options_.parent);
    if (::if_nametoindex(options_.parent.c_str()) == 0)
        return QStringLiteral("--own-link: there is no interface %1 here").arg(parent);
    // The parent would answer ARP for such an address as well as the device's link.
    for (const QNetworkAddressEntry& entry : QNetworkInterface::interfaceFromName(parent).addressEntries())
        for (const auto& device : devices_)
            if (entry.ip() == QHostAddress(device.interface().address))
                return QStringLiteral("--own-link: %1 is on %2 itself; a device on a link of its own needs an address that %2 does not hold")
                    .arg(entry.ip().toString(), parent);

    // Each link answers ARP only for its own addresses and asks from them;
    // the parent, too, keeps out of ARP for the devices' addresses.
    const QString conf = QStringLiteral("/proc/sys/net/ipv4/conf/");
    // Applied to "all" and again to each link, since the kernel combines both values: for
    // rp_filter the larger one counts, so both must be 0. Reverse path filtering would drop
    // incoming packets here, as the links have no route back to their senders.
    const auto configure = [&](const QString& interface) {
        return writeSetting(conf + interface + "/arp_ignore", "1") && writeSetting(conf + interface + "/arp_announce", "2")
            && writeSetting(conf + interface + "/rp_filter", "0")
            // A device moving off the first address of its link keeps the others.
            && writeSetting(conf + interface + "/promote_secondaries", "1");
    };
    if (!configure(QStringLiteral("all")))
        return QStringLiteral("--own-link: cannot set the ARP settings of this namespace (needs root in a namespace of its own)");

    // Devices with the same MAC share a link. emplace() offers the index the next link would get
    // and keeps the old one when the MAC is known: MACs A, B, A make two links and linkOf_ becomes
    // 0, 1, 0.
    std::map<MacBytes, std::size_t> byMac;
    QStringList create;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const MacBytes mac = devices_[i].mac();
        auto [found, added] = byMac.emplace(mac, links_.size());
        if (added) {
            links_.push_back(Link{linkNameFor(mac)});
            const QString name = QString::fromStdString(links_.back().name);
            // In bridge mode the links on one parent reach one another directly, so emulated
            // devices can hear each other too.
            create << QStringLiteral("link add link %1 name %2 address %3 group %4 type macvlan mode bridge")
                          .arg(parent, name, macText(mac))
                          .arg(linkGroup());
        }
        linkOf_.push_back(found->second);
        // Follows the line that makes the link, as the batch runs in order. A device that shares a
        // link adds its address to it.
        create << addAddressLine(links_[found->second].name, devices_[i].interface());
    }
    if (auto failure = runIpBatch(create)) {
        stop();
        return QStringLiteral("--own-link %1: %2").arg(parent, *failure);
    }
    QStringList up;
    // A second batch, because a link's settings under /proc exist only once the link does. They
    // are written before the link goes up, so it does not start answering ARP under the default
    // rules.
    for (std::size_t l = 0; l < links_.size(); ++l) {
        const QString name = QString::fromStdString(links_[l].name);
        configure(name);
        up << QStringLiteral("link set %1 up").arg(name);
        // A unit out of its box has no neighbour entries: it asks by ARP.
        bool outOfBox = false;
        // One such device is enough to leave the whole link without entries, since the neighbour
        // table belongs to the link and not to a device.
        for (std::size_t i = 0; i < devices_.size(); ++i)
            outOfBox = outOfBox || (linkOf_[i] == l && devices_[i].behaviour().pluggedInTurn);
        if (outOfBox)
            continue;
        // Permanent entries do not age, and the kernel sends no ARP request for these addresses.
        for (const auto& [address, mac] : options_.neighbours)
            up << QStringLiteral("neigh replace %1 lladdr %2 dev %3 nud permanent").arg(addressText(address), macText(mac), name);
    }
    if (auto failure = runIpBatch(up)) {
        stop();
        return QStringLiteral("--own-link %1: %2").arg(parent, *failure);
    }

    for (std::size_t l = 0; l < links_.size(); ++l) {
        auto& link = links_[l];
        link.index = static_cast<int>(::if_nametoindex(link.name.c_str()));
        // SOCK_DGRAM strips the link header, so what readBroadcast() gets begins with the IP
        // header. A packet socket is used because it also tells how a packet was addressed, which
        // the pkttype check needs.
        link.packetSocket = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_IP));
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_IP);
        at.sll_ifindex = link.index;
        // The descriptor is already stored in the link, so stop() closes it when bind() fails.
        if (link.packetSocket < 0 || ::bind(link.packetSocket, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
            const QString reason = QStringLiteral("cannot open a packet socket on %1: %2").arg(QString::fromStdString(link.name), systemError());
            stop();
            return reason;
        }
        link.notifier = new QSocketNotifier(link.packetSocket, QSocketNotifier::Read, this);
        // Captures the link's index; links_ neither grows nor is reordered until stop() clears it.
        connect(link.notifier, &QSocketNotifier::activated, this, [this, l] { readBroadcast(l); });
    }
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (auto failure = bindAddress(linkOf_[i], devices_[i].interface().address)) {
            stop();
            return failure;
        }
    }
    return std::nullopt;
}

// Opens the UDP socket for an address on a link, or does nothing when there is one, as devices at
// the same place share it. The address must be on the link already, or bind() fails; start() and
// move() therefore run ip first.
std::optional<QString> OwnLinkTransport::bindAddress(std::size_t link, std::uint32_t address)
{
    if (sockets_.contains({link, address}))
        return std::nullopt;
    const auto& name = links_[link].name;
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Switches on two options: SO_REUSEADDR, and SO_BROADCAST, without which the kernel refuses a
    // send() to 255.255.255.255.
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port_);
    local.sin_addr.s_addr = htonl(address);
    // Bound to the link before the address: devices on other links may
    // hold the same address and port.
    const bool bound = socket >= 0 && ::setsockopt(socket, SOL_SOCKET, SO_BINDTODEVICE, name.c_str(), static_cast<socklen_t>(name.size())) == 0
                    && ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
                    && ::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0
                    && ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    if (!bound) {
        // The reason is put together before close(), which could overwrite errno.
        const QString reason = QStringLiteral("cannot bind %1:%2 on %3: %4").arg(addressText(address)).arg(port_).arg(QString::fromStdString(name), systemError());
        if (socket >= 0)
            ::close(socket);
        return reason;
    }
    auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    // Captures the key rather than the descriptor, so a read looks up the socket that is there at
    // that moment.
    connect(notifier, &QSocketNotifier::activated, this, [this, link, address] { readUnicast(link, address); });
    sockets_.emplace(std::pair{link, address}, AddressSocket{socket, notifier});
    return std::nullopt;
}

// Does nothing when the address has no socket. The notifier goes before the descriptor is closed,
// as it would otherwise watch a number the system may hand out again.
void OwnLinkTransport::closeAddress(std::size_t link, std::uint32_t address)
{
    const auto found = sockets_.find({link, address});
    if (found == sockets_.end())
        return;
    delete found->second.notifier;
    ::close(found->second.socket);
    sockets_.erase(found);
}

// Reads until the socket is empty and hands each datagram to the devices on the network at this
// link and address. Units sharing an address thus all hear the same datagram.
void OwnLinkTransport::readUnicast(std::size_t link, std::uint32_t address)
{
    const auto found = sockets_.find({link, address});
    if (found == sockets_.end())
        return;
    // A longer datagram is cut to 2048 bytes.
    std::array<std::uint8_t, 2048> buffer{};
    for (;;) {
        sockaddr_in sender{};
        socklen_t size = sizeof sender;
        const auto count = ::recvfrom(found->second.socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &size);
        // The socket does not block, so an empty queue shows as an error and ends the loop. A
        // count of 0 is an empty datagram and is passed on.
        if (count < 0)
            return;
        // Views the buffer, which the next round overwrites, so it is good only during the
        // receiver's call.
        const auto datagram = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count));
        // The receiver may move the device and so close this socket.
        std::vector<std::size_t> here;
        // The devices are picked before the first call, so a device that moves while handling the
        // datagram does not change who else hears it.
        for (std::size_t i = 0; i < devices_.size(); ++i)
            if (linkOf_[i] == link && devices_[i].interface().address == address && !devices_[i].offNetwork())
                here.push_back(i);
        for (const std::size_t device : here)
            receiver_(device, datagram, ntohl(sender.sin_addr.s_addr), Delivery::Unicast);
        if (!sockets_.contains({link, address}))
            return;
    }
}

// Hands UDP broadcasts on the emulator's port to the devices on the link that are on the network,
// whatever their own address or prefix. Other packets are skipped, not taken as the end of the
// queue.
void OwnLinkTransport::readBroadcast(std::size_t link)
{
    std::array<std::uint8_t, 2048> buffer{};
    for (;;) {
        sockaddr_ll from{};
        socklen_t size = sizeof from;
        const auto count = ::recvfrom(links_[link].packetSocket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (count < 0)
            return;
        // Unicasts come through the sockets of the addresses.
        if (from.sll_pkttype != PACKET_BROADCAST)
            continue;
        const auto packet = parseUdpPacket(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
        if (!packet || packet->destinationPort != port_)
            continue;
        for (std::size_t i = 0; i < devices_.size(); ++i)
            if (linkOf_[i] == link && !devices_[i].offNetwork())
                receiver_(i, packet->payload, packet->source, Delivery::Broadcast);
    }
}

// Sends from the device's own address socket, so the reply carries that address and port_ as its
// source and leaves by the device's link. False when the path is Nowhere, the address has no
// socket, as after release(), or the datagram was not sent whole.
bool OwnLinkTransport::send(std::size_t device, std::span<const std::uint8_t> datagram, std::uint32_t destination, ReplyPath path)
{
    const auto found = sockets_.find({linkOf_[device], devices_[device].interface().address});
    if (path == ReplyPath::Nowhere || found == sockets_.end())
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Replies go to port_ as well, not to the port the request came from.
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(path == ReplyPath::LimitedBroadcast ? 0xFFFFFFFFu : destination);
    return ::sendto(found->second.socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to)
        == static_cast<ssize_t>(datagram.size());
}

// Changes the link's addresses and then the sockets. The old place is read from devices_, so the
// device must still hold its old interface when this is called.
std::optional<QString> OwnLinkTransport::move(std::size_t device, const Ipv4Interface& place)
{
    const std::size_t link = linkOf_[device];
    const Ipv4Interface old = devices_[device].interface();
    const QString name = QString::fromStdString(links_[link].name);
    // Counts units that are off the network too, unlike release(): they still have the address as
    // their place, so it has to stay on the link.
    bool oldShared = false;
    for (std::size_t i = 0; i < devices_.size(); ++i)
        oldShared = oldShared || (i != device && linkOf_[i] == link && devices_[i].interface().address == old.address);
    // The old address goes first: deleting a primary address takes the
    // secondary ones of its network with it.
    QStringList lines;
    if (old.address != place.address && !oldShared)
        lines << QStringLiteral("address del %1 dev %2").arg(placeText(old), name);
    // "File exists" when the link already holds the new address.
    if (!sockets_.contains({link, place.address}))
        lines << addAddressLine(links_[link].name, place);
    // The sockets wait until ip has succeeded, since binding needs the new address on the link.
    if (auto failure = runIpBatch(lines))
        return failure;
    if (!oldShared && old.address != place.address)
        closeAddress(link, old.address);
    return bindAddress(link, place.address);
}

// Closes the socket of a device leaving the network, unless another unit on the network still uses
// it. No ip command runs, so the address itself stays on the link.
void OwnLinkTransport::release(std::size_t device)
{
    const std::size_t link = linkOf_[device];
    const std::uint32_t address = devices_[device].interface().address;
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (i != device && linkOf_[i] == link && devices_[i].interface().address == address && !devices_[i].offNetwork())
            return;
    closeAddress(link, address);
}

// Acts on the link as a whole: devices that share the MAC go up or down together.
std::optional<QString> OwnLinkTransport::setPlugged(std::size_t device, bool plugged)
{
    const QString name = QString::fromStdString(links_[linkOf_[device]].name);
    return runIpBatch({QStringLiteral("link set %1 %2").arg(name, plugged ? QStringLiteral("up") : QStringLiteral("down"))});
}

// A plain flush spares permanent entries, so the neighbours set in start() remain and just the
// learned ones go.
std::optional<QString> OwnLinkTransport::forgetNeighbours(std::size_t device)
{
    const QString name = QString::fromStdString(links_[linkOf_[device]].name);
    return runIpBatch({QStringLiteral("neigh flush dev %1").arg(name)});
}

// Changes the link's address but not its name or place in links_, so a link keeps the name of its
// first MAC and lookups through linkOf_ still hold.
std::optional<QString> OwnLinkTransport::setMac(std::size_t device, const MacBytes& mac)
{
    const QString name = QString::fromStdString(links_[linkOf_[device]].name);
    return runIpBatch({QStringLiteral("link set dev %1 address %2").arg(name, macText(mac))});
}

// Asking for its own address makes this a gratuitous ARP: neighbours that know the address take
// over the MAC in it.
std::optional<QString> OwnLinkTransport::announce(std::size_t device)
{
    return sendArp(device, devices_[device].interface().address);
}

// Sends the question and does not wait. An answer goes to the kernel, as the packet sockets are
// bound to IP and do not see ARP.
std::optional<QString> OwnLinkTransport::ask(std::size_t device, std::uint32_t target)
{
    return sendArp(device, target);
}

std::optional<QString> OwnLinkTransport::sendArp(std::size_t device, std::uint32_t target)
{
    const auto& link = links_[linkOf_[device]];
    // The sender's MAC and address come from the device, not from the link. The target MAC is zero
    // because it is what a request asks for.
    const auto packet = encodeArpPacket(ArpOperation::Request, devices_[device].mac(), devices_[device].interface().address, MacBytes{}, target);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    // Overrides for this one packet the IP protocol the socket is bound to, so the link's packet
    // socket can send ARP too.
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = link.index;
    to.sll_halen = 6;
    // Six bytes of 0xFF are the Ethernet broadcast address.
    std::fill_n(to.sll_addr, 6, 0xFF);
    if (::sendto(link.packetSocket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to)
        != static_cast<ssize_t>(packet.size()))
        return QStringLiteral("cannot send ARP on %1: %2").arg(QString::fromStdString(link.name), systemError());
    return std::nullopt;
}

// Empty for an index without a link, which before start() and after stop() means any index.
QString OwnLinkTransport::linkName(std::size_t device) const
{
    return device < linkOf_.size() ? QString::fromStdString(links_[linkOf_[device]].name) : QString();
}

// Closes the sockets, then deletes the links. It copes with a start() that broke off at any point,
// as it handles what is there, and a second call finds nothing to do.
void OwnLinkTransport::stop()
{
    for (auto& [key, socket] : sockets_) {
        delete socket.notifier;
        ::close(socket.socket);
    }
    sockets_.clear();
    bool made = false;
    for (auto& link : links_) {
        delete link.notifier;
        link.notifier = nullptr;
        if (link.packetSocket >= 0)
            ::close(link.packetSocket);
        link.packetSocket = -1;
        // Asks the system rather than trusting links_, which also lists links whose creation
        // failed. When none exists, ip is not run.
        made = made || ::if_nametoindex(link.name.c_str()) != 0;
    }
    links_.clear();
    linkOf_.clear();
    // One deletion of the whole group waits for the system once, not once a link.
    if (made)
        runIpBatch({QStringLiteral("link del group %1").arg(linkGroup())});
}

} // namespace korvane::emulator
