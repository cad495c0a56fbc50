#include "udp_link.h"

#include <QUdpSocket>
#include <QVariant>

#include <utility>

namespace {

// Larger than any IPv4 UDP payload.
constexpr qsizetype kLargestDatagram = 65536;
// Senders whose text is kept; beyond it the cache starts again, so a flood
// from made-up addresses cannot grow it without end.
constexpr qsizetype kMostSourceTexts = 65536;

} // namespace

UdpLink::UdpLink(QObject* parent) : UdpLink(Options{}, parent) {}

UdpLink::UdpLink(Options options, QObject* parent)
    : DeviceLink(parent), options_(std::move(options)), socket_(new QUdpSocket(this)), buffer_(kLargestDatagram, '\0')
{
    connect(socket_, &QUdpSocket::readyRead, this, &UdpLink::readPending);
}

UdpLink::~UdpLink() = default;

void UdpLink::bind()
{
    interfacesAsked_.reset();
    currentInterfaces();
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
    currentInterfaces();
    socket_->writeDatagram(datagram, destination, options_.port);
}

void UdpLink::broadcast(const QByteArray& datagram)
{
    currentInterfaces();
    // One send per network: a limited broadcast (255.255.255.255) would leave
    // through one adapter only and miss devices on the others.
    for (const QHostAddress& destination : std::as_const(broadcasts_))
        socket_->writeDatagram(datagram, destination, options_.port);
}

const QList<LocalInterface>& UdpLink::currentInterfaces()
{
    const auto now = std::chrono::steady_clock::now();
    if (interfacesAsked_ && now - *interfacesAsked_ < options_.interfacesLifetime)
        return interfaces_;
    interfaces_ = options_.interfaces();
    interfacesAsked_ = now;
    own_.clear();
    for (const QHostAddress& address : ownAddresses(interfaces_))
        own_.append(address.toIPv4Address());
    broadcasts_ = broadcastAddresses(interfaces_);
    return interfaces_;
}

const QString& UdpLink::sourceText(quint32 ipv4)
{
    auto found = sourceTexts_.constFind(ipv4);
    if (found != sourceTexts_.cend())
        return *found;
    if (sourceTexts_.size() >= kMostSourceTexts)
        sourceTexts_.clear();
    return *sourceTexts_.insert(ipv4, QHostAddress(ipv4).toString());
}

void UdpLink::readPending()
{
    // Read until the socket has nothing left: one system call per datagram
    // and one more at the end, where asking first whether a datagram waits
    // and how large it is would cost two more each time.
    char* const buffer = buffer_.data();
    QHostAddress sender;
    for (;;) {
        const qint64 size = socket_->readDatagram(buffer, kLargestDatagram, &sender);
        if (size < 0)
            break;
        bool ok = false;
        const quint32 ipv4 = sender.toIPv4Address(&ok);
        // Our own broadcasts come back to the socket that sent them.
        if (!ok || own_.contains(ipv4))
            continue;
        emit datagramReceived(sourceText(ipv4), QByteArray(buffer, size));
    }
}
