#include "emulator_server.h"

#include "bulk_transport.h"
#include "memory_image.h"
#include "platform/byte_array_bridge.h"
#include "protocol/device_record.h"
#include "protocol/memory_map.h"

#include <QJsonArray>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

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

QJsonObject deviceJson(const EmulatedDevice& device)
{
    QJsonArray replies;
    for (const auto& reply : device.replies()) {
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

    const auto malformation = malformationName(device.behaviour().malformation);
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
        {"ignored", static_cast<qint64>(device.ignored())},
        {"heard", static_cast<qint64>(device.heard())},
        {"writeLoss", device.behaviour().writeLoss},
        {"ignoresWrites", device.behaviour().ignoresWrites},
    };
}

} // namespace

EmulatorServer::EmulatorServer(std::vector<EmulatedDevice> devices, TransportOptions transport, QObject* parent)
    : QObject(parent)
    , devices_(std::move(devices))
    , transport_(transport)
{
}

EmulatorServer::~EmulatorServer() = default;

std::optional<QString> EmulatorServer::start()
{
    if (transport_.bulk) {
        bulk_ = std::make_unique<BulkTransport>(devices_, transport_.burst, sent_);
        auto failure = bulk_->start(kDevicePort);
        if (failure)
            bulk_.reset();
        return failure;
    }
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        // Devices sharing an address share its socket: what comes to the
        // address reaches all of them, and each answers from it.
        const auto sharing = std::find_if(devices_.begin(), devices_.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const EmulatedDevice& d) { return d.interface().address == devices_[i].interface().address; });
        if (sharing != devices_.begin() + static_cast<std::ptrdiff_t>(i)) {
            deviceSockets_.push_back(deviceSockets_[static_cast<std::size_t>(sharing - devices_.begin())]);
            continue;
        }
        auto* socket = new QUdpSocket(this);
        const QHostAddress address(devices_[i].interface().address);
        if (!socket->bind(address, kDevicePort, QAbstractSocket::DontShareAddress)) {
            const QString reason = QStringLiteral("cannot bind %1:%2: %3").arg(address.toString()).arg(kDevicePort).arg(socket->errorString());
            delete socket;
            stop();
            return reason;
        }
        connect(socket, &QUdpSocket::readyRead, this, [this, socket, i] { readPending(socket, i, 0); });
        deviceSockets_.push_back(socket);
        ownedSockets_.push_back(socket);

        const std::uint32_t broadcast = devices_[i].interface().broadcast();
        const bool listening = std::any_of(broadcastListeners_.begin(), broadcastListeners_.end(),
                                           [broadcast](const BroadcastListener& l) { return l.broadcast == broadcast; });
        if (listening)
            continue;
        auto* listener = new QUdpSocket(this);
        // Shared, so that a second emulator on the same network still hears
        // the program's broadcasts.
        if (!listener->bind(QHostAddress(broadcast), kDevicePort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            const QString reason = QStringLiteral("cannot bind the broadcast address %1:%2 of %3/%4: %5")
                                       .arg(addressText(broadcast))
                                       .arg(kDevicePort)
                                       .arg(address.toString())
                                       .arg(devices_[i].interface().prefix)
                                       .arg(listener->errorString());
            delete listener;
            stop();
            return reason;
        }
        connect(listener, &QUdpSocket::readyRead, this, [this, listener, broadcast] { readPending(listener, std::nullopt, broadcast); });
        broadcastListeners_.push_back({broadcast, listener});
    }
    return std::nullopt;
}

void EmulatorServer::stop()
{
    for (auto* socket : ownedSockets_)
        delete socket;
    ownedSockets_.clear();
    for (const auto& listener : broadcastListeners_)
        delete listener.socket;
    deviceSockets_.clear();
    broadcastListeners_.clear();
}

void EmulatorServer::readPending(QUdpSocket* socket, std::optional<std::size_t> device, std::uint32_t broadcast)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        const QHostAddress sender = datagram.senderAddress();
        if (device) {
            const std::uint32_t address = devices_[*device].interface().address;
            for (std::size_t i = *device; i < devices_.size(); ++i)
                if (devices_[i].interface().address == address)
                    deliver(i, datagram.data(), sender, Delivery::Unicast);
            continue;
        }
        // A broadcast reaches every device of that network.
        for (std::size_t i = 0; i < devices_.size(); ++i)
            if (devices_[i].interface().broadcast() == broadcast)
                deliver(i, datagram.data(), sender, Delivery::Broadcast);
    }
}

void EmulatorServer::deliver(std::size_t device, const QByteArray& datagram, const QHostAddress& sender, Delivery delivery)
{
    const auto reply = devices_[device].receive(asBytes(datagram), delivery);
    if (!reply)
        return;
    if (reply->delay.count() == 0) {
        send(device, *reply, sender);
        return;
    }
    QTimer::singleShot(reply->delay, this, [this, device, planned = *reply, sender] { send(device, planned, sender); });
}

void EmulatorServer::send(std::size_t device, const PlannedReply& reply, const QHostAddress& sender)
{
    if (device >= deviceSockets_.size())
        return;
    const QByteArray datagram = toByteArray(reply.datagram);
    // Replies go to the device port of the asker, whatever port it sent from.
    deviceSockets_[device]->writeDatagram(datagram, sender, kDevicePort);
    devices_[device].markSent(reply.entry, ++sent_);
}

int EmulatorServer::setSilent(const QString& selector, bool silent)
{
    int changed = 0;
    for (auto& device : devices_) {
        if (selector == QLatin1String("all") || selector == addressText(device.interface().address)) {
            device.setSilent(silent);
            ++changed;
        }
    }
    return changed;
}

QJsonObject EmulatorServer::dump() const
{
    QJsonArray devices;
    for (const auto& device : devices_)
        devices.append(deviceJson(device));
    return QJsonObject{{"devices", devices}, {"sent", static_cast<qint64>(sent_)}};
}

} // namespace korvane::emulator
