#include "udp_link.h"

#include "platform/text_bridge.h"
#include "protocol/ipv4.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>

namespace korvane {

UdpLink::UdpLink(QObject* parent) : UdpLink(Options{}, parent) {}

UdpLink::UdpLink(Options options, QObject* parent)
    : DeviceLink(parent), options_(std::move(options)), socket_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, &UdpLink::readPending);
}

UdpLink::~UdpLink() = default;

void UdpLink::bind()
{
    refreshOwnAddresses(options_.interfaces());
    // Qt's default mode on Unix sets SO_REUSEADDR, which for UDP lets a second
    // program (or a second copy of this one) share the port and steal replies.
    // DontShareAddress makes the bind fail instead, on Windows as well.
    const bool bound = socket_->bind(options_.bindAddress, options_.port, QAbstractSocket::DontShareAddress);
    if (!bound) {
        emit bindFailed(socket_->errorString());
        return;
    }
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(options_.receiveBufferBytes));
}

bool UdpLink::isBound() const
{
    return socket_->state() == QAbstractSocket::BoundState;
}

void UdpLink::send(const QString& address, const QByteArray& datagram)
{
    const auto destination = Ipv4::parse(toStdUtf8(address));
    if (!destination) {
        qWarning().nospace() << "UDP link: not sent to " << address << ": not an IPv4 address";
        return;
    }
    refreshOwnAddresses(options_.interfaces());
    write(datagram, QHostAddress(destination->toNumber()));
}

void UdpLink::broadcast(const QByteArray& datagram)
{
    const auto interfaces = options_.interfaces();
    refreshOwnAddresses(interfaces);
    // One send per network: a limited broadcast (255.255.255.255) would leave
    // through one adapter only and miss devices on the others.
    const auto destinations = broadcastAddresses(interfaces);
    for (const QHostAddress& destination : destinations)
        write(datagram, destination);
}

void UdpLink::write(const QByteArray& datagram, const QHostAddress& destination)
{
    // Nothing on the wire is acknowledged, so this is the only trace of a
    // datagram that never left.
    if (socket_->writeDatagram(datagram, destination, options_.port) < 0)
        qWarning().nospace().noquote() << "UDP link: sending to " << destination.toString() << " failed: "
                                       << socket_->errorString();
}

void UdpLink::refreshOwnAddresses(const QList<LocalInterface>& interfaces)
{
    own_ = ownAddresses(interfaces);
}

void UdpLink::readPending()
{
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        if (!datagram.isValid())
            break;
        const QHostAddress source = plainIpv4(datagram.senderAddress());
        // Our own broadcasts come back to the socket that sent them.
        if (source.isNull() || isOwnAddress(own_, source))
            continue;
        emit datagramReceived(source.toString(), datagram.data());
    }
}

} // namespace korvane
