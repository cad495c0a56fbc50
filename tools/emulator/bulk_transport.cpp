/*
 * Carries datagrams between one UDP socket and many devices, driven by the event loop. readPending
 * takes requests in batches and passes each through deliver to its device; the reply goes to
 * ready_ when it is due at once, otherwise to waiting_. When the timer fires, sendDue moves the
 * due replies to ready_, and flush sends whatever is there and empties it. start must succeed
 * first, since it makes the socket, the notifier and the timer that the rest relies on.
 */
#include "bulk_transport.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>

namespace korvane::emulator {

namespace {

// sendmmsg and recvmmsg take at most this many messages per call.
constexpr std::size_t kBatch = 1024;
// Bursts of requests from the program and of replies to it; the kernel may
// grant less without the privilege to force it.
constexpr int kSocketBufferBytes = 16 * 1024 * 1024;
// Largest datagram read; the program sends 4 to 23 bytes.
constexpr std::size_t kReceiveBytes = 2048;
// Marks a reply that the system refused to send.
constexpr std::size_t kNotSent = static_cast<std::size_t>(-1);

// The forcing option can go past the system's limit but needs a privilege; the plain one is the
// fallback. If both fail the buffer keeps its size and the transport still works.
void setBuffer(int socket, int force, int plain)
{
    const int bytes = kSocketBufferBytes;
    if (setsockopt(socket, SOL_SOCKET, force, &bytes, sizeof bytes) != 0)
        setsockopt(socket, SOL_SOCKET, plain, &bytes, sizeof bytes);
}

// One datagram's message header: its address, its one buffer and the room
// for its control message, as recvmmsg and sendmmsg take them.
void pointHeader(msghdr& header, sockaddr_in& address, iovec& vector, std::span<char> control)
{
    // The header only points at the caller's storage, which must stay in place until the system
    // call returns. It has to be filled again before each receive, because recvmmsg overwrites the
    // lengths with what it received.
    header = {};
    header.msg_name = &address;
    header.msg_namelen = sizeof address;
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
}

} // namespace

BulkTransport::BulkTransport(std::vector<EmulatedDevice>& devices, bool burst, std::uint64_t& order, QObject* parent)
    : QObject(parent)
    , devices_(devices)
    , burst_(burst)
    , order_(order)
{
    // Both maps hold positions in devices_, so the order of that vector must not change
    // afterwards. If two devices share an address, emplace keeps the first, while the broadcast
    // list holds both.
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const auto& interface = devices_[i].interface();
        byAddress_.emplace(interface.address, i);
        byBroadcast_[interface.broadcast()].push_back(i);
    }
}

BulkTransport::~BulkTransport()
{
    // Goes before the socket is closed, so that the notifier never watches a closed or reused
    // descriptor.
    delete readNotifier_;
    if (socket_ >= 0)
        ::close(socket_);
}

std::optional<QString> BulkTransport::start(std::uint16_t port)
{
    port_ = port;
    // Non-blocking, so that a full send buffer comes back as an error, which flush answers with a
    // limited wait.
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return QStringLiteral("cannot open a socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    const int on = 1;
    // The destination of each datagram tells which device it is for; the
    // same option on a send chooses the reply's source address.
    setsockopt(socket_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // Without this option the system refuses to send to a broadcast address.
    setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setBuffer(socket_, SO_RCVBUFFORCE, SO_RCVBUF);
    setBuffer(socket_, SO_SNDBUFFORCE, SO_SNDBUF);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Built before the close, which may change errno.
        const QString reason = QStringLiteral("cannot bind *:%1: %2").arg(port).arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(socket_);
        // Keeps the destructor from closing the same descriptor number again.
        socket_ = -1;
        return reason;
    }

    readNotifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &BulkTransport::readPending);
    timer_ = new QTimer(this);
    // One shot, because armTimer sets it anew for the earliest waiting reply; precise, because
    // Qt's coarse timers may be off by 5 percent.
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &BulkTransport::sendDue);
    return std::nullopt;
}

void BulkTransport::readPending()
{
    struct Slot {
        std::array<std::uint8_t, kReceiveBytes> bytes;
        std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control;
        sockaddr_in sender;
        iovec vector;
    };
    // Kept between calls, so that the 64 buffers are allocated once. They are shared by all
    // transports in the process, which must therefore run on one thread.
    static std::vector<Slot> cells(64);
    static std::vector<mmsghdr> headers(64);

    for (;;) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            auto& slot = cells[i];
            slot.vector = {slot.bytes.data(), slot.bytes.size()};
            pointHeader(headers[i].msg_hdr, slot.sender, slot.vector, slot.control);
        }
        const int count = ::recvmmsg(socket_, headers.data(), static_cast<unsigned>(headers.size()), MSG_DONTWAIT, nullptr);
        // Also the normal end when the last batch was full and the socket is now empty: the call
        // then fails with EAGAIN.
        if (count <= 0)
            break;
        for (int i = 0; i < count; ++i) {
            auto& header = headers[static_cast<std::size_t>(i)].msg_hdr;
            const auto& slot = cells[static_cast<std::size_t>(i)];
            std::optional<std::uint32_t> destination;
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    // Copied rather than cast, as the control data need not be aligned for the
                    // struct.
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    // ipi_addr is the destination in the packet's own header, so a broadcast shows
                    // up here as the broadcast address and can be told from a unicast.
                    destination = ntohl(info.ipi_addr.s_addr);
                }
            }
            // A view into the slot, which the next recvmmsg overwrites, so nothing may keep it
            // after deliver returns.
            const auto bytes = std::span<const std::uint8_t>(slot.bytes.data(), headers[static_cast<std::size_t>(i)].msg_len);
            const std::uint32_t sender = ntohl(slot.sender.sin_addr.s_addr);
            if (!destination) {
                ++stray_;
                continue;
            }
            // Device addresses are looked up first, so an address found in both maps counts as
            // unicast.
            if (const auto device = byAddress_.find(*destination); device != byAddress_.end()) {
                deliver(device->second, bytes, sender, Delivery::Unicast);
            } else if (const auto network = byBroadcast_.find(*destination); network != byBroadcast_.end()) {
                for (const std::size_t device : network->second)
                    deliver(device, bytes, sender, Delivery::Broadcast);
            } else {
                ++stray_;
            }
        }
        flush();
        // A batch that is not full means the socket has been emptied, which saves a call; 64 out
        // of 64 means that more may be waiting.
        if (static_cast<std::size_t>(count) < headers.size())
            break;
    }
    // Needed after reading, since a reply just queued may be due before the one the timer is set
    // for.
    armTimer();
}

void BulkTransport::deliver(std::size_t device, std::span<const std::uint8_t> datagram, std::uint32_t sender, Delivery delivery)
{
    auto reply = devices_[device].receive(datagram, delivery);
    if (!reply)
        return;
    // Replaces the delay the device planned, jitter and hold time included. The device has made
    // its random draws by now, so burst mode does not shift their sequence.
    if (burst_ && delivery == Delivery::Broadcast)
        reply->delay = devices_[device].behaviour().timing.delay;
    // Replies go to the device port of the asker, whatever port it sent from.
    Outgoing outgoing{device, sender, port_, std::move(*reply)};
    // Without a delay the reply skips the queue and leaves with the flush that ends the current
    // batch.
    if (outgoing.reply.delay.count() == 0) {
        ready_.push_back(std::move(outgoing));
        return;
    }
    const auto due = std::chrono::steady_clock::now() + outgoing.reply.delay;
    waiting_.push(Waiting{due, ++planned_, std::move(outgoing)});
}

void BulkTransport::sendDue()
{
    // Read once: a reply that falls due during the loop is left to the timer, which armTimer sets
    // again below.
    const auto now = std::chrono::steady_clock::now();
    while (!waiting_.empty() && waiting_.top().due <= now) {
        // top() is const, so the cast is what lets the datagram be moved out. The heap compares
        // only due and sequence, which the move leaves alone, so the pop that follows still works.
        ready_.push_back(std::move(const_cast<Waiting&>(waiting_.top()).outgoing));
        waiting_.pop();
    }
    flush();
    armTimer();
}

void BulkTransport::armTimer()
{
    if (waiting_.empty()) {
        timer_->stop();
        return;
    }
    // Rounded up, because waking early would find nothing due: with 2.3 ms left the timer gets 3
    // ms. A due time already past gives a negative wait, raised to 0 so that the timer fires on
    // the next turn of the event loop.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(waiting_.top().due - std::chrono::steady_clock::now());
    timer_->start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}

void BulkTransport::flush()
{
    struct Slot {
        sockaddr_in destination;
        iovec vector;
        std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control;
    };
    static std::vector<Slot> cells(kBatch);
    static std::vector<mmsghdr> headers(kBatch);

    std::size_t done = 0;
    while (done < ready_.size()) {
        // 2500 replies, for example, go out in rounds of 1024, 1024 and 452.
        const std::size_t count = std::min(kBatch, ready_.size() - done);
        for (std::size_t i = 0; i < count; ++i) {
            auto& outgoing = ready_[done + i];
            auto& slot = cells[i];
            slot.destination = {};
            slot.destination.sin_family = AF_INET;
            slot.destination.sin_port = htons(outgoing.destinationPort);
            slot.destination.sin_addr.s_addr = htonl(outgoing.destination);
            // Points into the reply itself, so ready_ must not change until the batch is sent.
            slot.vector = {outgoing.reply.datagram.data(), outgoing.reply.datagram.size()};
            slot.control.fill(0);
            auto& header = headers[i].msg_hdr;
            pointHeader(header, slot.destination, slot.vector, slot.control);
            cmsghdr* c = CMSG_FIRSTHDR(&header);
            c->cmsg_level = IPPROTO_IP;
            c->cmsg_type = IP_PKTINFO;
            c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
            in_pktinfo info{};
            // On a send, this field sets the source address. The interface index stays 0, which
            // leaves the choice of interface to the routing table.
            info.ipi_spec_dst.s_addr = htonl(devices_[outgoing.device].interface().address);
            std::memcpy(CMSG_DATA(c), &info, sizeof info);
        }
        std::size_t sent = 0;
        int stalled = 0;
        while (sent < count) {
            // The call may take only part of the batch, and it reports an error only when its
            // first message fails, so an error always belongs to the reply at position sent.
            const int result = ::sendmmsg(socket_, headers.data() + sent, static_cast<unsigned>(count - sent), 0);
            if (result > 0) {
                sent += static_cast<std::size_t>(result);
                stalled = 0;
                continue;
            }
            const bool full = result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS || errno == EINTR);
            // Allows 49 waits of at most 20 ms, just under a second, for one reply before giving
            // it up. The event loop stands still meanwhile. Each success starts the count anew.
            if (full && ++stalled < 50) {
                // The send buffer is full: wait for room rather than lose
                // what the devices would have sent.
                pollfd writable{socket_, POLLOUT, 0};
                ::poll(&writable, 1, 20);
                continue;
            }
            // Anything else (no route to the asker, say) loses this one
            // reply, as a real network would.
            ready_[done + sent].reply.entry = kNotSent;
            ++sent;
            stalled = 0;
        }
        // Done in sending order, so the numbers from order_ rise across all devices as the
        // datagrams left. A refused reply takes no number.
        for (std::size_t i = 0; i < count; ++i) {
            const auto& outgoing = ready_[done + i];
            if (outgoing.reply.entry != kNotSent)
                devices_[outgoing.device].markSent(outgoing.reply.entry, ++order_);
        }
        done += count;
    }
    ready_.clear();
}

} // namespace korvane::emulator
