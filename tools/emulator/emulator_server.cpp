/*
 * Runs the emulated devices on the network: datagrams come in through one of three transports, the
 * devices decide on their replies, and the replies go out after their delays. With plain sockets
 * or own links, a datagram goes through deliver() to the device, which may yield a reply, a reboot
 * or both; the bulk transport is handed the devices directly. A reboot runs from reboot() through
 * a timer to finishBoot(), which keeps the device's address, moves it or takes it off the network.
 * Devices are known everywhere by their index in devices_, and timers and callbacks come back
 * through the Qt event loop. start() has to succeed before traffic flows.
 */
#include "emulator_server.h"

#include "bulk_transport.h"
#include "memory_image.h"
#include "platform/byte_array_bridge.h"
#include "protocol/device_record.h"
#include "protocol/mac.h"
#include "protocol/memory_map.h"

#include <QJsonArray>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

#include <algorithm>
#include <span>

namespace korvane::emulator {

namespace {

QString addressText(std::uint32_t address)
{
    return QString::fromStdString(formatIpv4(address));
}

QString deliveryName(Delivery delivery)
{
    return delivery == Delivery::Broadcast ? QStringLiteral("broadcast") : QStringLiteral("unicast");
}

// The view's length is passed along because a string_view need not end in a null byte.
QString nameText(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// Turns one device's state and logs into the JSON that dump() returns. The link name and the
// plugged state come from the caller, since the server holds them and not the device.
QJsonObject deviceJson(const EmulatedDevice& device, const QString& link, bool unplugged)
{
    QJsonArray replies;
    for (const auto& reply : device.replies()) {
        // QJsonValue has constructors for int, qint64 and double but none for unsigned 64-bit
        // types, so counts and durations are cast to qint64.
        QJsonObject entry{
            {"offset", reply.offset},
            {"delivery", deliveryName(reply.delivery)},
            {"outcome", QString::fromUtf8(replyOutcomeName(reply.outcome).data(), qsizetype(replyOutcomeName(reply.outcome).size()))},
            {"delayMs", static_cast<qint64>(reply.delay.count())},
            {"held", reply.held},
            {"order", static_cast<qint64>(reply.order)},
        };
        replies.append(entry);
    }
    QJsonArray writes;
    for (const auto& write : device.writes()) {
        const auto result = writeResultName(write.result);
        writes.append(QJsonObject{
            {"offset", write.offset},
            {"size", static_cast<qint64>(write.size)},
            {"delivery", deliveryName(write.delivery)},
            {"result", QString::fromUtf8(result.data(), qsizetype(result.size()))},
        });
    }
    QJsonArray commands;
    for (const auto& command : device.commands())
        commands.append(QJsonObject{{"code", command.code}, {"argument", command.argument}, {"delivery", deliveryName(command.delivery)}});

    QJsonArray reboots;
    for (const auto& reboot : device.reboots()) {
        QJsonObject entry{{"from", addressText(reboot.from.address)}, {"finished", reboot.finished},
                          {"bootMs", static_cast<qint64>(reboot.bootTime.count())}};
        // The "to" key is left out, not set to null, when the reboot has no destination, so a
        // reader must test for its presence.
        if (reboot.to)
            entry.insert("to", addressText(reboot.to->address));
        reboots.append(entry);
    }

    const auto malformation = malformationName(device.behaviour().malformation);
    // The MAC is read from the first kMacSize bytes of the device's memory, so it matches the
    // "memory" dump in the same object.
    return QJsonObject{
        {"address", addressText(device.interface().address)},
        {"mac", QString::fromStdString(korvane::formatMac(device.memory().bytes().first<korvane::kMacSize>()))},
        {"prefix", device.interface().prefix},
        {"broadcast", addressText(device.interface().broadcast())},
        {"silent", device.silent()},
        {"malformed", QString::fromUtf8(malformation.data(), qsizetype(malformation.size()))},
        {"memory", QString::fromStdString(memoryToHex(device.memory()))},
        {"replies", replies},
        {"writes", writes},
        {"commands", commands},
        {"reboots", reboots},
        {"booting", device.booting()},
        {"ignored", static_cast<qint64>(device.ignored())},
        {"heard", static_cast<qint64>(device.heard())},
        {"writeLoss", device.behaviour().writeLoss},
        {"ignoresWrites", device.behaviour().ignoresWrites},
        {"neverPauses", device.behaviour().neverPauses},
        {"replyRoute", nameText(replyRouteName(device.behaviour().replyRoute))},
        {"link", link},
        {"plugged", !unplugged},
    };
}

} // namespace

// Only stores the devices and settings; no socket is opened until start(). Nothing here adds
// devices to the vector or removes them later, which keeps the indexes captured by timers and
// callbacks valid.
EmulatorServer::EmulatorServer(std::vector<EmulatedDevice> devices, TransportOptions transport, QObject* parent)
    : QObject(parent)
    , devices_(std::move(devices))
    , transport_(transport)
{
}

// Defined here, where the transport classes are complete types, as a unique_ptr needs to delete
// what it owns.
EmulatorServer::~EmulatorServer() = default;

// Picks one transport: bulk wins over own links, and plain sockets are the fallback. Returns
// nothing on success and the reason as text on failure.
std::optional<QString> EmulatorServer::start()
{
    if (transport_.bulk) {
        bulk_ = std::make_unique<BulkTransport>(devices_, transport_.burst, sent_);
        auto failure = bulk_->start(kDevicePort);
        // A transport that failed to start is dropped, so bulk_ is set only while it is in use.
        if (failure)
            bulk_.reset();
        return failure;
    }
    if (transport_.ownLink) {
        ownLink_ = std::make_unique<OwnLinkTransport>(
            devices_, *transport_.ownLink,
            [this](std::size_t device, std::span<const std::uint8_t> datagram, std::uint32_t sender, Delivery delivery) {
                deliver(device, datagram, sender, delivery);
            });
        auto failure = ownLink_->start(kDevicePort);
        if (!failure)
            failure = unplugLaterUnits();
        // The other methods test ownLink_ to choose between links and sockets, so it must not stay
        // set after a failed start.
        if (failure)
            ownLink_.reset();
        return failure;
    }
    // Devices sharing an address share its socket: what comes to the
    // address reaches all of them, and each answers from it.
    for (const auto& device : devices_) {
        // bindAddress() skips what is already bound, so calling it for each sharer of an address
        // is harmless. If one device fails, stop() closes the sockets opened for those before it.
        if (auto failure = bindAddress(device.interface())) {
            stop();
            return failure;
        }
    }
    return unplugLaterUnits();
}

// Leaves the first pluggedInTurn device at each address on the network and unplugs the later ones.
// With three such devices at one address, the first stays plugged in and the other two wait for
// plugNext(). Devices without the flag are left alone, even at a shared address.
std::optional<QString> EmulatorServer::unplugLaterUnits()
{
    unplugged_.assign(devices_.size(), false);
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (!devices_[i].behaviour().pluggedInTurn)
            continue;
        const bool first = std::none_of(devices_.begin(), devices_.begin() + static_cast<std::ptrdiff_t>(i), [&](const EmulatedDevice& d) {
            return d.behaviour().pluggedInTurn && d.interface().address == devices_[i].interface().address;
        });
        if (first)
            continue;
        unplugged_[i] = true;
        devices_[i].setSilent(true);
        if (ownLink_)
            if (auto failure = ownLink_->setPlugged(i, false))
                return failure;
    }
    return std::nullopt;
}

// Plugs in the next waiting unit at the address the given device is rebooting from, at most one
// per call. Call it after reboot(), since it reads the newest entry of the device's reboot log. In
// bulk mode unplugged_ stays empty and nothing happens.
void EmulatorServer::plugNext(std::size_t device)
{
    if (unplugged_.empty() || !devices_[device].behaviour().pluggedInTurn)
        return;
    // The address comes from the log entry, which keeps where the reboot began.
    const std::uint32_t address = devices_[device].reboots().back().from.address;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (!unplugged_[i] || devices_[i].interface().address != address)
            continue;
        // Cleared before anything else so that deliver() lets datagrams through to this unit and
        // the next call moves on to the one after it.
        unplugged_[i] = false;
        devices_[i].setSilent(false);
        if (ownLink_)
            if (const auto failure = ownLink_->setPlugged(i, true))
                std::fprintf(stderr, "korvane-device-emulator: %s\n", qPrintable(*failure));
        // It boots before it answers, as a unit just powered up.
        reboot(i);
        std::fprintf(stderr, "korvane-device-emulator: %s plugged in at %s\n",
                     korvane::formatMac(devices_[i].memory().bytes().first<korvane::kMacSize>()).c_str(), qPrintable(addressText(address)));
        return;
    }
}

// Makes sure there is a socket for the address and a listener for its network's broadcast address,
// creating only what is missing. It can fail with the address socket already bound, when only the
// listener could not be opened; takePlace() relies on that difference.
std::optional<QString> EmulatorServer::bindAddress(const Ipv4Interface& place)
{
    const QHostAddress address(place.address);
    if (!addressSockets_.contains(place.address)) {
        auto* socket = new QUdpSocket(this);
        // Bound exclusively, unlike the broadcast listener below, so the bind fails if another
        // socket already holds this address and port.
        if (!socket->bind(address, kDevicePort, QAbstractSocket::DontShareAddress)) {
            const QString reason = QStringLiteral("cannot bind %1:%2: %3").arg(address.toString()).arg(kDevicePort).arg(socket->errorString());
            delete socket;
            return reason;
        }
        const std::uint32_t at = place.address;
        connect(socket, &QUdpSocket::readyRead, this, [this, socket, at] { readPending(socket, at, 0); });
        addressSockets_.emplace(place.address, socket);
    }

    // Devices in one network have the same broadcast address and need one listener between them:
    // two devices in the same /24 both end in .255, so the second call returns here.
    const std::uint32_t broadcast = place.broadcast();
    const bool listening = std::any_of(broadcastListeners_.begin(), broadcastListeners_.end(),
                                       [broadcast](const BroadcastListener& l) { return l.broadcast == broadcast; });
    if (listening)
        return std::nullopt;
    auto* listener = new QUdpSocket(this);
    // Shared, so that a second emulator on the same network still hears
    // the program's broadcasts.
    if (!listener->bind(QHostAddress(broadcast), kDevicePort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        const QString reason = QStringLiteral("cannot bind the broadcast address %1:%2 of %3/%4: %5")
                                   .arg(addressText(broadcast))
                                   .arg(kDevicePort)
                                   .arg(address.toString())
                                   .arg(place.prefix)
                                   .arg(listener->errorString());
        delete listener;
        return reason;
    }
    // No address is passed, which tells readPending() to treat what arrives here as a broadcast.
    connect(listener, &QUdpSocket::readyRead, this, [this, listener, broadcast] { readPending(listener, std::nullopt, broadcast); });
    broadcastListeners_.push_back({broadcast, listener});
    return std::nullopt;
}

// Closes the address's socket once no device still on the network uses it. It goes by the devices'
// current state, so the caller must first record that the device has moved or gone. The broadcast
// listener stays open until stop(); readPending() matches devices by their current broadcast
// address, so a listener nobody belongs to delivers nothing.
void EmulatorServer::releaseAddress(std::uint32_t address)
{
    const bool used = std::any_of(devices_.begin(), devices_.end(), [address](const EmulatedDevice& d) {
        return d.interface().address == address && !d.offNetwork();
    });
    const auto found = addressSockets_.find(address);
    if (used || found == addressSockets_.end())
        return;
    delete found->second;
    addressSockets_.erase(found);
}

// Starts the boot and schedules its end. Even a zero boot time goes through the event loop, so
// finishBoot() does not run, or close a socket, in the middle of the deliver() call that asked for
// the reboot.
void EmulatorServer::reboot(std::size_t device)
{
    const auto bootTime = devices_[device].startBoot(transport_.bootTime);
    QTimer::singleShot(bootTime, this, [this, device] { finishBoot(device); });
}

// Ends a boot in one of three ways: off the network when the memory gives no usable address, back
// at the same place with no socket touched, or on to takePlace() for a new address or prefix.
void EmulatorServer::finishBoot(std::size_t device)
{
    const auto place = devices_[device].addressAfterBoot();
    const QString from = addressText(devices_[device].interface().address);
    if (ownLink_ && devices_[device].behaviour().pluggedInTurn)
        if (const auto failure = ownLink_->forgetNeighbours(device))
            std::fprintf(stderr, "korvane-device-emulator: %s\n", qPrintable(*failure));
    if (!place) {
        goOffNetwork(device, QStringLiteral("%1 rebooted with no usable address in its memory").arg(from));
        return;
    }
    // The whole interface is compared, so a changed prefix alone also counts as a move.
    if (*place == devices_[device].interface())
        devices_[device].finishBoot(place);
    else
        takePlace(device, *place);
    // takePlace() may still be waiting for an address to be added, but only without own links,
    // where announceBack() does nothing.
    announceBack(device);
}

// The off-network test matters because takePlace() may just have failed to move the device. A
// failed announcement is only reported; the device stays up.
void EmulatorServer::announceBack(std::size_t device)
{
    if (!ownLink_ || !devices_[device].behaviour().announcesOnBoot || devices_[device].offNetwork())
        return;
    if (const auto failure = ownLink_->announce(device))
        std::fprintf(stderr, "korvane-device-emulator: %s\n", qPrintable(*failure));
}

// Moves a rebooted device to its new address, or takes it off the network if that cannot be done.
// It may run twice for one boot: addAddressThenTake() calls it again once the host has the
// address.
void EmulatorServer::takePlace(std::size_t device, const Ipv4Interface& place)
{
    const std::uint32_t old = devices_[device].interface().address;
    const QString from = addressText(old);
    const QString to = QStringLiteral("%1/%2").arg(addressText(place.address)).arg(place.prefix);
    if (ownLink_) {
        if (const auto failure = ownLink_->move(device, place)) {
            goOffNetwork(device, QStringLiteral("%1 rebooted to %2: %3").arg(from, to, *failure));
            return;
        }
        std::fprintf(stderr, "korvane-device-emulator: %s rebooted, now at %s\n", qPrintable(from), qPrintable(to));
        devices_[device].finishBoot(place);
        return;
    }
    const auto failure = bindAddress(place);
    // The map, not the returned failure, tells whether the address itself was bound, since
    // bindAddress() also fails when only the broadcast listener does.
    const bool atPlace = addressSockets_.contains(place.address);
    // Adding an address is tried only when the host lacks it. On the second pass the address is
    // present, so a bind that still fails leads to goOffNetwork() instead of another attempt.
    if (!atPlace && transport_.mayAddAddresses && !QNetworkInterface::allAddresses().contains(QHostAddress(place.address))) {
        addAddressThenTake(device, place);
        return;
    }
    if (!atPlace) {
        goOffNetwork(device, QStringLiteral("%1 rebooted to %2: %3").arg(from, to, failure.value_or(QString())));
        return;
    }
    if (failure)  // the device answers at its address, but hears no broadcast
        std::fprintf(stderr, "korvane-device-emulator: %s: %s\n", qPrintable(to), qPrintable(*failure));
    std::fprintf(stderr, "korvane-device-emulator: %s rebooted, now at %s\n", qPrintable(from), qPrintable(to));
    devices_[device].finishBoot(place);
    // Comes after finishBoot(), so the moved device no longer counts as a user of its old address.
    // Other devices sharing that address keep its socket open.
    releaseAddress(old);
}

// Runs the system's ip command to give the host the new address, then goes back to takePlace(). It
// returns before the command ends, and the device is still booting until then.
void EmulatorServer::addAddressThenTake(std::size_t device, const Ipv4Interface& place)
{
    // The new address goes on the interface that carries the old one, as if
    // the device were still plugged into the same port.
    QString interfaceName;
    const QHostAddress old(devices_[device].interface().address);
    for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : candidate.addressEntries())
            if (entry.ip() == old)
                interfaceName = candidate.name();
    if (interfaceName.isEmpty()) {
        goOffNetwork(device, QStringLiteral("%1 is on no interface: the device cannot move").arg(old.toString()));
        return;
    }
    auto* ip = new QProcess(this);
    ip->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Captures by value, since it runs after this call has returned. Success is judged by whether
    // the host now has the address, not by the exit code, so an address that something else added
    // meanwhile is accepted too.
    const auto done = [this, ip, device, place, interfaceName] {
        ip->deleteLater();
        if (!QNetworkInterface::allAddresses().contains(QHostAddress(place.address))) {
            goOffNetwork(device, QStringLiteral("could not add %1 to %2").arg(addressText(place.address), interfaceName));
            return;
        }
        takePlace(device, place);
    };
    connect(ip, &QProcess::finished, this, done);
    // QProcess does not emit finished() when the program cannot be started, so that case is
    // handled here. A crash emits both signals, and acting on it here would run done twice.
    connect(ip, &QProcess::errorOccurred, this, [ip, done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done();
    });
    // With "broadcast +", ip works out the broadcast address from the prefix by setting the host
    // bits.
    ip->start(QStringLiteral("ip"), {QStringLiteral("address"), QStringLiteral("add"),
                                     QStringLiteral("%1/%2").arg(addressText(place.address)).arg(place.prefix),
                                     QStringLiteral("broadcast"), QStringLiteral("+"), QStringLiteral("dev"), interfaceName});
}

// Ends the boot with no place and gives up the device's link or socket. finishBoot() comes first
// because releaseAddress() ignores only devices already marked as off the network.
void EmulatorServer::goOffNetwork(std::size_t device, const QString& why)
{
    std::fprintf(stderr, "korvane-device-emulator: %s: off the network\n", qPrintable(why));
    devices_[device].finishBoot(std::nullopt);
    if (ownLink_)
        ownLink_->release(device);
    else
        releaseAddress(devices_[device].interface().address);
}

// Closes the plain sockets and empties both containers, so nothing keeps a pointer to a deleted
// socket. A delayed reply that comes due afterwards finds no socket in send() and is dropped.
void EmulatorServer::stop()
{
    for (const auto& [address, socket] : addressSockets_)
        delete socket;
    addressSockets_.clear();
    for (const auto& listener : broadcastListeners_)
        delete listener.socket;
    broadcastListeners_.clear();
}

// Reads until the socket is empty, because readyRead is not repeated for datagrams left waiting.
// With an address, the datagram goes to each device at that address as unicast; without one, to
// each device whose network has the given broadcast address.
void EmulatorServer::readPending(QUdpSocket* socket, std::optional<std::uint32_t> address, std::uint32_t broadcast)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        const std::uint32_t sender = datagram.senderAddress().toIPv4Address();
        const QByteArray data = datagram.data();
        if (address) {
            for (std::size_t i = 0; i < devices_.size(); ++i)
                if (devices_[i].interface().address == *address)
                    deliver(i, asBytes(data), sender, Delivery::Unicast);
            continue;
        }
        // A broadcast reaches every device of that network.
        for (std::size_t i = 0; i < devices_.size(); ++i)
            if (devices_[i].interface().broadcast() == broadcast)
                deliver(i, asBytes(data), sender, Delivery::Broadcast);
    }
}

// Hands one datagram to one device and acts on the result in a fixed order: reboot, triggers,
// reply. Triggers fire even when there is no reply, and before a reply is sent, so an action that
// moves the device also affects where that reply leaves from.
void EmulatorServer::deliver(std::size_t device, std::span<const std::uint8_t> datagram, std::uint32_t sender, Delivery delivery)
{
    // Not plugged in yet: nothing reaches it.
    if (device < unplugged_.size() && unplugged_[device])
        return;
    const auto reply = devices_[device].receive(datagram, delivery);
    if (devices_[device].takeRebootRequest()) {
        reboot(device);
        plugNext(device);
    }
    if (!triggers_.empty())
        fireTriggers(device);
    if (!reply)
        return;
    if (reply->delay.count() == 0) {
        send(device, *reply, sender, delivery);
        return;
    }
    // The reply is copied into the timer, but its route and socket are looked up only when it
    // fires. A device that moved in the meantime therefore answers from its new address.
    QTimer::singleShot(reply->delay, this, [this, device, planned = *reply, sender, delivery] { send(device, planned, sender, delivery); });
}

// Sends a planned reply along the path the device chooses for this asker, and records the outcome
// in the device's log.
void EmulatorServer::send(std::size_t device, const PlannedReply& reply, std::uint32_t sender, Delivery delivery)
{
    const ReplyPath path = devices_[device].replyPath(sender, delivery);
    if (path == ReplyPath::Nowhere) {
        devices_[device].markUnrouted(reply.entry);
        return;
    }
    if (ownLink_) {
        // sent_ is one counter for all devices, so the numbers give the order of replies across
        // them: if one device sends and then another, they get 1 and 2. A reply the link did not
        // send takes no number.
        if (ownLink_->send(device, reply.datagram, sender, path))
            devices_[device].markSent(reply.entry, ++sent_);
        return;
    }
    const auto socket = addressSockets_.find(devices_[device].interface().address);
    // The address may have been released between planning the reply and sending it; the reply is
    // then dropped and not marked as sent.
    if (socket == addressSockets_.end())
        return;
    const QByteArray datagram = toByteArray(reply.datagram);
    const QHostAddress to = path == ReplyPath::LimitedBroadcast ? QHostAddress(QHostAddress::Broadcast) : QHostAddress(sender);
    // Replies go to the device port of the asker, whatever port it sent from.
    socket->second->writeDatagram(datagram, to, kDevicePort);
    devices_[device].markSent(reply.entry, ++sent_);
}

// Arms a one-time action. The count is relative and is stored as a total: with 7 heard so far and
// a count of 3, it fires once heard() reaches 10. A count of 0 does not fire at once but at the
// next datagram delivered to the device.
void EmulatorServer::whenHeard(std::size_t device, std::uint64_t count, std::function<void()> action)
{
    triggers_.push_back(Trigger{device, devices_[device].heard() + count, std::move(action)});
}

void EmulatorServer::fireTriggers(std::size_t device)
{
    // Taken out first: an action may arm another trigger.
    std::vector<std::function<void()>> due;
    for (auto trigger = triggers_.begin(); trigger != triggers_.end();) {
        // At or past the total, not exactly on it, so a trigger whose total was already reached
        // when it was armed still fires.
        if (trigger->device == device && devices_[device].heard() >= trigger->heard) {
            due.push_back(std::move(trigger->action));
            trigger = triggers_.erase(trigger);
        } else {
            ++trigger;
        }
    }
    // Due actions run in the order they were armed.
    for (const auto& action : due)
        action();
}

// Reboots a device without a command from the network. One that is already booting is skipped, as
// a second boot would leave two timers that both end in finishBoot(). Unlike a reboot command,
// this does not plug in the next waiting unit.
void EmulatorServer::powerCycle(std::size_t device)
{
    if (!devices_[device].booting() && !devices_[device].offNetwork())
        reboot(device);
}

// Finds devices by "all", by address or by MAC, and returns their indexes in order, each at most
// once. An address shared by several devices selects all of them, a MAC tells them apart, and a
// selector that matches nothing gives an empty list.
std::vector<std::size_t> EmulatorServer::select(const QString& selector) const
{
    const auto mac = korvane::Mac::parse(selector.toStdString());
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const auto& device = devices_[i];
        if (selector == QLatin1String("all") || selector == addressText(device.interface().address) || (mac && mac->bytes == device.mac()))
            chosen.push_back(i);
    }
    return chosen;
}

namespace {

QString needsOwnLink(const char* what)
{
    return QStringLiteral("%1 needs --own-link").arg(QLatin1String(what));
}

} // namespace

std::optional<QString> EmulatorServer::announce(std::size_t device)
{
    if (!ownLink_)
        return needsOwnLink("announce");
    return ownLink_->announce(device);
}

std::optional<QString> EmulatorServer::ask(std::size_t device, std::uint32_t target)
{
    if (!ownLink_)
        return needsOwnLink("ask");
    return ownLink_->ask(device, target);
}

// Also works without own links, where only the device itself changes. The link goes first, so if
// it refuses, the device keeps its old MAC and the two still agree.
std::optional<QString> EmulatorServer::setMac(std::size_t device, const MacBytes& mac)
{
    if (ownLink_)
        if (auto failure = ownLink_->setMac(device, mac))
            return failure;
    devices_[device].setMac(mac);
    return std::nullopt;
}

// Moves a device at once, without a reboot. As in setMac(), the link changes first, and a failure
// there leaves the device's own address as it was.
std::optional<QString> EmulatorServer::move(std::size_t device, const Ipv4Interface& place)
{
    if (!ownLink_)
        return needsOwnLink("move");
    if (auto failure = ownLink_->move(device, place))
        return failure;
    devices_[device].moveTo(place);
    return std::nullopt;
}

// unplugged_ is empty before start() and in bulk mode, so the index is checked first and such
// devices are reported as plugged in.
QJsonObject EmulatorServer::dump() const
{
    QJsonArray devices;
    for (std::size_t i = 0; i < devices_.size(); ++i)
        devices.append(deviceJson(devices_[i], ownLink_ ? ownLink_->linkName(i) : QString(), i < unplugged_.size() && unplugged_[i]));
    return QJsonObject{{"devices", devices}, {"sent", static_cast<qint64>(sent_)}};
}

} // namespace korvane::emulator
