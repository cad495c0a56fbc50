#include "udp_link.h"

#include "platform/byte_array_bridge.h"
#include "platform/on_link_send.h"
#include "platform/own_address_filter.h"
#include "platform/text_bridge.h"
#include "protocol/ipv4.h"
#include "protocol/prefetch.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace korvane {

namespace {

// Larger than any IPv4 UDP payload.
constexpr qsizetype kLargestDatagram = 65536;
// Senders whose text is kept; beyond it the cache starts again, so a flood
// from made-up addresses cannot grow it without end.
constexpr qsizetype kMostSenders = 65536;

} // namespace

UdpLink::UdpLink(QObject* parent) : UdpLink(Options{}, parent) {}

UdpLink::UdpLink(Options options, QObject* parent)
    : DeviceLink(parent), options_(std::move(options)), socket_(new QUdpSocket(this))
{
    // Devices are on the networks the machine is on: no proxy can carry
    // their broadcasts, and asking the system for one starts a thread of
    // Qt's and reads system files before the first datagram can leave.
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QUdpSocket::readyRead, this, &UdpLink::readPending);
    gathering_.setSingleShot(true);
    gathering_.setTimerType(Qt::PreciseTimer);
    gathering_.setInterval(std::chrono::ceil<std::chrono::milliseconds>(options_.gatherTime));
    connect(&gathering_, &QTimer::timeout, this, &UdpLink::gatheringEnded);
}

namespace {

// Failed sends each printed; the rest are told in one line at the end.
constexpr qsizetype kFailuresPrinted = 5;

} // namespace

UdpLink::~UdpLink()
{
    if (sendFailures_ > kFailuresPrinted)
        qWarning().nospace() << "UDP link: " << sendFailures_ - kFailuresPrinted << " more sends failed";
}

void UdpLink::bind()
{
    // Once: a second bind of the same socket could only fail, and would say
    // so to the user about a port that is in fact open. Every send asks too.
    if (!bindTried_)
        tryBind();
}

void UdpLink::tryBind()
{
    bindTried_ = std::chrono::steady_clock::now();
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
    askArrivalAdapter(socket_->socketDescriptor());
    filterOwnAddresses();
    if (options_.receiveThread && ReceivingThread::available()) {
        receiver_ = std::make_unique<ReceivingThread>(
            socket_->socketDescriptor(),
            [this] { QMetaObject::invokeMethod(this, &UdpLink::takeReceived, Qt::QueuedConnection); },
            options_.gatherTime, options_.holdTime,
            [this](const std::string& reason) {
                QMetaObject::invokeMethod(
                    this, [this, text = QString::fromStdString(reason)] { fallBack(text); }, Qt::QueuedConnection);
            },
            options_.receiveThreadFault);
        if (!receiver_->started())
            fallBack(QString::fromStdString(receiver_->startFailure()));
    }
}

bool UdpLink::isBound() const
{
    return socket_->state() == QAbstractSocket::BoundState;
}

bool UdpLink::readyToSend()
{
    // Bound first if nobody asked sooner: the system would otherwise bind the
    // socket to a port of its choosing, and the device port would never be
    // opened for the replies.
    bind();
    if (isBound())
        return true;
    // Nor after a failed bind: the devices answer on the device port, so the
    // replies would go to whatever holds it, and the read would come back
    // empty with nothing said. The bind is tried again instead, which says
    // why it fails (bindFailed) at most once a bindRetry.
    if (std::chrono::steady_clock::now() - *bindTried_ < options_.bindRetry)
        return false;
    tryBind();
    return isBound();
}

std::optional<quint32> UdpLink::destinationOf(const QString& address)
{
    const auto destination = Ipv4::parse(toStdUtf8(address));
    if (!destination) {
        qWarning().nospace() << "UDP link: not sent to " << address << ": not an IPv4 address";
        return std::nullopt;
    }
    return destination->toNumber();
}

void UdpLink::send(const QString& address, const QByteArray& datagram)
{
    const auto destination = destinationOf(address);
    if (!destination || !readyToSend())
        return;
    currentInterfaces();
    takeKept();
    write(datagram, QHostAddress(*destination));
}

void UdpLink::broadcast(const QByteArray& datagram)
{
    if (!readyToSend())
        return;
    currentInterfaces();
    takeKept();
    // One send per network: a limited broadcast (255.255.255.255) would leave
    // through one adapter only and miss devices on the others.
    for (const QHostAddress& destination : std::as_const(broadcasts_))
        write(datagram, destination);
}

quint64 UdpLink::sendPaced(const QList<OutgoingDatagram>& datagrams, std::chrono::milliseconds interval)
{
    if (!readyToSend() || !receiver_ || datagrams.isEmpty())
        return 0;
    currentInterfaces();
    // The adapters as they are now serve the whole run, as they would serve
    // a second or two of sends from here.
    std::vector<ReceivingThread::PacedDatagram> paced;
    paced.reserve(std::size_t(datagrams.size()));
    for (const OutgoingDatagram& datagram : datagrams) {
        ReceivingThread::PacedDatagram& out = paced.emplace_back();
        const auto bytes = asBytes(datagram.bytes);
        out.bytes.assign(bytes.begin(), bytes.end());
        if (!datagram.destination) {
            for (const QHostAddress& destination : std::as_const(broadcasts_))
                out.destinations.push_back(destination.toIPv4Address());
        } else if (const auto destination = destinationOf(*datagram.destination)) {
            out.destinations.push_back(*destination);
            out.adapter = adapterOutside(*destination);
        }
    }
    const quint64 run = lastRun_ + 1;
    if (!receiver_->startPaced(run, std::move(paced), options_.port, std::chrono::steady_clock::now() + interval, interval))
        return 0;
    lastRun_ = run;
    pacedRun_ = run;
    pacedReported_ = 0;
    return run;
}

void UdpLink::stopPaced(quint64 run)
{
    if (!receiver_ || run != pacedRun_)
        return;
    receiver_->stopPaced(run);
    pacedRun_ = 0;
}

void UdpLink::takeKept()
{
    if (!receiver_ || delivering_ || pacedRun_ == 0)
        return;
    // The replies to the requests before this send come before it.
    receiver_->stopKeeping(received_);
    if (!received_.entries.empty())
        deliverReceived();
}

void UdpLink::reportPaced()
{
    if (!receiver_)
        return;
    ReceivingThread::PacedProgress progress = receiver_->pacedProgress();
    for (const ReceivingThread::SendFailure& failure : progress.failures)
        reportSendFailure(QHostAddress(failure.destination), QString::fromLocal8Bit(std::strerror(failure.error)));
    if (pacedRun_ == 0 || progress.run != pacedRun_)
        return;
    if (progress.sent == pacedReported_ && !progress.ended)
        return;
    pacedReported_ = progress.sent;
    if (progress.ended)
        pacedRun_ = 0;
    emit pacedSent(progress.run, qsizetype(progress.sent), progress.ended);
}

void UdpLink::write(const QByteArray& datagram, const QHostAddress& destination)
{
    if (const int adapter = adapterOutside(destination.toIPv4Address())) {
        if (const int error = sendOnLink(socket_->socketDescriptor(), destination.toIPv4Address(), options_.port, adapter, asBytes(datagram)))
            reportSendFailure(destination, QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    if (socket_->writeDatagram(datagram, destination, options_.port) >= 0)
        return;
    // No route, outside every network, while devices in another subnet
    // answer on an adapter: the address a device there moves to, asked for
    // before it answers from it, is tried on that link.
    const quint32 ipv4 = destination.toIPv4Address();
    if (lastOutside_ != 0 && !onLocalNetwork(Ipv4::fromNumber(ipv4), networks_)
        && sendOnLink(socket_->socketDescriptor(), ipv4, options_.port, lastOutside_, asBytes(datagram)) == 0)
        return;
    reportSendFailure(destination, socket_->errorString());
}

int UdpLink::adapterOutside(quint32 destination) const
{
    return outside_.value(destination, 0);
}

std::optional<OutsideAdapter> UdpLink::outsideAdapter(const QString& address) const
{
    const auto ipv4 = Ipv4::parse(toStdUtf8(address));
    const int index = ipv4 ? adapterOutside(ipv4->toNumber()) : 0;
    if (index == 0)
        return std::nullopt;
    return OutsideAdapter{index, adapterName(interfaces_, index)};
}

void UdpLink::noteArrival(const ReceivedDatagrams::Entry& entry)
{
    // Loopback's are the machine's own; on a network of the machine the
    // routes find the device, and one behind a router is reached through it.
    if (entry.adapter == 0 || (entry.source >> 24) == 127 || onLocalNetwork(Ipv4::fromNumber(entry.source), networks_))
        return;
    if (!arrivedUnrouted(entry.ttl)) {
        outside_.remove(entry.source);
        return;
    }
    // A flood from made-up addresses cannot grow it without end.
    if (outside_.size() >= kMostSenders && !outside_.contains(entry.source))
        outside_.clear();
    outside_.insert(entry.source, entry.adapter);
    lastOutside_ = entry.adapter;
}

void UdpLink::reportSendFailure(const QHostAddress& destination, const QString& reason)
{
    if (++sendFailures_ <= kFailuresPrinted)
        qWarning().nospace().noquote() << "UDP link: sending to " << destination.toString() << " failed: " << reason;
    emit sendFailed(destination.toString(), reason);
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
    if (isBound())
        filterOwnAddresses();
    broadcasts_ = broadcastAddresses(interfaces_);
    networks_ = localNetworks(interfaces_);
    return interfaces_;
}

void UdpLink::filterOwnAddresses()
{
    // deliverReceived() still skips them: the system may have no such
    // filter, and datagrams taken before a change of adapters were let in
    // by the filter before it.
    dropDatagramsFrom(socket_->socketDescriptor(), std::span<const quint32>(own_.constData(), std::size_t(own_.size())));
}

void UdpLink::readPending()
{
    // The receiving thread takes them. Left unread, datagrams stop the
    // socket's notifications here.
    if (receiver_)
        return;
    // Left unread, a datagram stops the socket's notifications until the
    // next read, so waiting costs no further wake-ups.
    if (gathering_.isActive()) {
        waiting_ = true;
        return;
    }
    drain();
    gathering_.start();
}

void UdpLink::gatheringEnded()
{
    if (!waiting_)
        return;
    waiting_ = false;
    drain();
    gathering_.start();
}

void UdpLink::drain()
{
    received_.clear();
    // One system call per datagram and one more at the end; asking first
    // whether a datagram waits and how large it is would cost two more each
    // time.
    // Qt's whole datagram, since it tells the adapter each arrived on.
    for (;;) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(kLargestDatagram);
        if (!datagram.isValid())
            break;
        bool ok = false;
        const quint32 ipv4 = datagram.senderAddress().toIPv4Address(&ok);
        if (ok)
            received_.append(ipv4, asBytes(datagram.data()), int(datagram.interfaceIndex()), datagram.hopLimit());
    }
    deliverReceived();
}

void UdpLink::takeReceived()
{
    if (receiver_)
        takeFromReceiver();
}

void UdpLink::takeFromReceiver()
{
    receiver_->take(received_);
    // Empty when a send took the batch first.
    if (!received_.entries.empty())
        deliverReceived();
    reportPaced();
}

void UdpLink::fallBack(const QString& reason)
{
    if (!receiver_)
        return;
    // What the thread took before it stopped comes first; a paced run it had
    // not finished is left to its caller, told here.
    takeFromReceiver();
    receiver_.reset();
    if (!fellBack_)
        qWarning().nospace().noquote() << "UDP link: the receiving thread does not run (" << reason
                                       << "); reading on the link's thread";
    fellBack_ = true;
    // Datagrams left waiting while the thread took them stop Qt's
    // notifications until a read.
    readPending();
}

void UdpLink::deliverReceived()
{
    // Only between batches: a batch points at these texts.
    if (senders_.size() >= std::size_t(kMostSenders))
        senders_.clear();
    batch_.clear();
    // Between two requests of a read the senders' slots and entries go cold:
    // a few datagrams at a time ask for their slots, then their entries,
    // ahead of their use. An entry found here is used as found (entries never
    // move); only a sender new in this group is looked up again, to make it.
    constexpr std::size_t kAhead = 8;
    std::array<const SenderText*, kAhead> found{};
    const std::vector<ReceivedDatagrams::Entry>& entries = received_.entries;
    for (std::size_t first = 0; first < entries.size(); first += kAhead) {
        const std::size_t count = std::min(kAhead, entries.size() - first);
        for (std::size_t i = 0; i < count; ++i)
            senders_.prefetchSlot(entries[first + i].source);
        for (std::size_t i = 0; i < count; ++i) {
            found[i] = senders_.find(entries[first + i].source);
            if (found[i])
                prefetch(found[i]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const ReceivedDatagrams::Entry& entry = entries[first + i];
            // Our own broadcasts come back to the socket that sent them.
            if (own_.contains(entry.source))
                continue;
            noteArrival(entry);
            batch_.append(found[i] ? *found[i] : senders_.of(entry.source), received_.bytesOf(entry));
        }
    }
    const bool outer = std::exchange(delivering_, true);
    deliver(batch_);
    delivering_ = outer;
}

} // namespace korvane
