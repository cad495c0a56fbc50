#include "receiving_thread.h"

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#endif

namespace korvane {

#if defined(Q_OS_LINUX)

namespace {

// Datagrams taken per system call (recvmmsg).
constexpr int kBatch = 64;
// Each datagram is written straight into the batch's buffer, in a slot of
// this size: a device reply (20 bytes) fits, so the bytes need no copy
// afterwards, and the slots of one call lie together in a few cache lines
// rather than each on a page of its own.
constexpr std::size_t kSlot = 32;
// What does not fit its slot goes on into a slot of this size of its own,
// so that nothing that fits in a UDP datagram is cut short; the two parts are
// then joined at the end of the batch's buffer. These slots are only touched
// by such datagrams.
constexpr std::size_t kOverflow = 65536 - kSlot;
// Devices answering one request come in clumps, a millisecond or so apart
// (each answers when its own work allows), so a single pause that brings
// nothing is no sign that they are done. Handing over at each such gap woke
// the taker's thread two or three times per request instead of once.
constexpr int kQuietPauses = 2;

} // namespace

bool ReceivingThread::available()
{
    return true;
}

ReceivingThread::ReceivingThread(qintptr descriptor, std::function<void()> batchReady, std::chrono::microseconds gatherTime,
                                 std::chrono::microseconds holdTime, std::function<void(const std::string&)> failed,
                                 Fault fault)
    : descriptor_(descriptor), batchReady_(std::move(batchReady)), gatherTime_(gatherTime), holdTime_(holdTime),
      failed_(std::move(failed)), fault_(fault)
{
    errno = EMFILE;
    wake_ = fault == Fault::NoWakeDescriptor ? -1 : ::eventfd(0, EFD_CLOEXEC);
    // Without it the thread could never be told to stop.
    if (wake_ < 0) {
        startFailure_ = std::string("eventfd: ") + std::strerror(errno);
        return;
    }
    thread_ = std::thread([this] { run(); });
}

ReceivingThread::~ReceivingThread()
{
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0)
        ::close(wake_);
}

void ReceivingThread::handOver(ReceivedDatagrams& filling)
{
    if (filling.entries.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::steady_clock::time_point takesAt{std::chrono::nanoseconds(takesAt_.load(std::memory_order_relaxed))};
    bool call = false;
    {
        const std::lock_guard lock(mutex_);
        if (ready_.entries.empty()) {
            // ready_ holds the buffers the taker gave back, emptied.
            std::swap(filling, ready_);
        } else {
            // Not taken yet: the take to come gets these too, in order.
            ready_.append(filling);
            filling.clear();
        }
        // Once announced, the take() on its way gets these too.
        if (!announced_) {
            if (now < takesAt && takesAt - now <= kLongestKeep) {
                keptUntil_ = takesAt + kLateTake;
            } else {
                announced_ = true;
                call = true;
            }
        }
    }
    if (call)
        batchReady_();
}

std::optional<std::chrono::nanoseconds> ReceivingThread::callLateTaker()
{
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(mutex_);
        if (announced_ || ready_.entries.empty())
            return std::nullopt;
        if (now < keptUntil_)
            return keptUntil_ - now;
        announced_ = true;
    }
    batchReady_();
    return std::nullopt;
}

void ReceivingThread::run()
{
    const std::unique_ptr<std::uint8_t[]> overflow(new std::uint8_t[kBatch * kOverflow]);
    std::array<mmsghdr, kBatch> headers{};
    std::array<std::array<iovec, 2>, kBatch> vectors{};
    std::array<sockaddr_in, kBatch> senders{};
    const timespec gather{static_cast<time_t>(gatherTime_.count() / 1000000), static_cast<long>(gatherTime_.count() % 1000000) * 1000};
    // Filled here, then handed over whole; the taker's buffers come back in
    // its place.
    ReceivedDatagrams filling;

    // Takes up to kBatch datagrams into filling; returns how many.
    const auto receive = [&]() -> int {
        const std::size_t base = filling.bytes.size();
        filling.bytes.resize(base + kBatch * kSlot);
        for (int i = 0; i < kBatch; ++i) {
            vectors[i][0] = {filling.bytes.data() + base + std::size_t(i) * kSlot, kSlot};
            vectors[i][1] = {overflow.get() + std::size_t(i) * kOverflow, kOverflow};
            headers[i].msg_hdr = {};
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            headers[i].msg_hdr.msg_iov = vectors[i].data();
            headers[i].msg_hdr.msg_iovlen = vectors[i].size();
        }
        const int count = ::recvmmsg(int(descriptor_), headers.data(), kBatch, MSG_DONTWAIT, nullptr);
        filling.bytes.resize(base + std::size_t(std::max(count, 0)) * kSlot);
        for (int i = 0; i < count; ++i) {
            if (senders[i].sin_family != AF_INET)
                continue;
            const quint32 source = ntohl(senders[i].sin_addr.s_addr);
            const std::size_t size = headers[i].msg_len;
            const std::size_t slot = base + std::size_t(i) * kSlot;
            if (size <= kSlot) {
                filling.entries.push_back({source, std::uint32_t(slot), std::uint32_t(size)});
                continue;
            }
            const std::size_t joined = filling.bytes.size();
            filling.bytes.resize(joined + size);
            std::memcpy(filling.bytes.data() + joined, filling.bytes.data() + slot, kSlot);
            std::memcpy(filling.bytes.data() + joined + kSlot, overflow.get() + std::size_t(i) * kOverflow, size - kSlot);
            filling.entries.push_back({source, std::uint32_t(joined), std::uint32_t(size)});
        }
        return count;
    };

    for (;;) {
        // A batch kept for the taker's own take is offered after all once
        // the taker is late.
        const auto keptFor = callLateTaker();
        timespec keep{};
        if (keptFor) {
            const auto ns = std::max<std::int64_t>(keptFor->count(), 0);
            keep = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        }
        std::array<pollfd, 2> waits{{{int(descriptor_), POLLIN, 0}, {wake_, POLLIN, 0}}};
        errno = EINVAL;
        if (fault_ == Fault::PollFails || ::ppoll(waits.data(), waits.size(), keptFor ? &keep : nullptr, nullptr) < 0) {
            if (errno == EINTR && fault_ != Fault::PollFails)
                continue;
            if (failed_)
                failed_(std::string("poll: ") + std::strerror(errno));
            return;
        }
        if (waits[1].revents != 0)
            return;
        if (waits[0].revents != 0) {
            // Let the rest of a burst arrive, so that it is taken and handed
            // over in one go rather than a wake-up per datagram, and go on
            // while devices keep answering; a stop request ends the pause.
            auto offered = std::chrono::steady_clock::now();
            const auto offerWhenHeld = [&] {
                if (std::chrono::steady_clock::now() - offered < holdTime_)
                    return;
                handOver(filling);
                offered = std::chrono::steady_clock::now();
            };
            int emptyPauses = 0;
            for (;;) {
                if (gatherTime_.count() > 0) {
                    pollfd stop{wake_, POLLIN, 0};
                    if (::ppoll(&stop, 1, &gather, nullptr) > 0)
                        return;
                }
                int taken = 0;
                for (;;) {
                    const int count = receive();
                    taken += std::max(count, 0);
                    if (count < kBatch)
                        break;
                    // Devices sending faster than this takes.
                    offerWhenHeld();
                }
                emptyPauses = taken == 0 ? emptyPauses + 1 : 0;
                if (emptyPauses >= kQuietPauses || gatherTime_.count() == 0)
                    break;
                offerWhenHeld();
            }
        }
        handOver(filling);
    }
}

void ReceivingThread::take(ReceivedDatagrams& into)
{
    into.clear();
    const std::lock_guard lock(mutex_);
    std::swap(into, ready_);
    announced_ = false;
}

void ReceivingThread::takesAt(std::chrono::steady_clock::time_point when)
{
    takesAt_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count(),
                   std::memory_order_relaxed);
}

void ReceivingThread::takeKept(ReceivedDatagrams& into)
{
    into.clear();
    const std::lock_guard lock(mutex_);
    if (!announced_)
        std::swap(into, ready_);
}

#else

bool ReceivingThread::available()
{
    return false;
}

ReceivingThread::ReceivingThread(qintptr descriptor, std::function<void()> batchReady, std::chrono::microseconds gatherTime,
                                 std::chrono::microseconds holdTime, std::function<void(const std::string&)> failed,
                                 Fault fault)
    : descriptor_(descriptor), batchReady_(std::move(batchReady)), gatherTime_(gatherTime), holdTime_(holdTime),
      failed_(std::move(failed)), fault_(fault)
{
}

ReceivingThread::~ReceivingThread() = default;

void ReceivingThread::run() {}

void ReceivingThread::handOver(ReceivedDatagrams&) {}

void ReceivingThread::take(ReceivedDatagrams& into)
{
    into.clear();
}

void ReceivingThread::takesAt(std::chrono::steady_clock::time_point) {}

void ReceivingThread::takeKept(ReceivedDatagrams& into)
{
    into.clear();
}

std::optional<std::chrono::nanoseconds> ReceivingThread::callLateTaker()
{
    return std::nullopt;
}

#endif

} // namespace korvane
