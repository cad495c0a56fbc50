#include "udp_link.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>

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
    const QHostAddress destination(address);
    if (destination.isNull() || destination.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    refreshOwnAddresses(options_.interfaces());
    socket_->writeDatagram(datagram, destination, options_.port);
}

void UdpLink::broadcast(const QByteArray& datagram)
{
    const auto interfaces = options_.interfaces();
    refreshOwnAddresses(interfaces);
    // One send per network: a limited broadcast (255.255.255.255) would leave
    // through one adapter only and miss devices on the others.
    const auto destinations = broadcastAddresses(interfaces);
    for (const QHostAddress& destination : destinations)
        socket_->writeDatagram(datagram, destination, options_.port);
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
