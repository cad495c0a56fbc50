#include "receiving_thread.h"

#include "platform/on_link_send.h"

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
// Replies to one request come in clumps a millisecond or so apart (docs/receiving.md).
constexpr int kQuietPauses = 2;
// A hand-over of kept replies wakes nobody, so gathering needs no second pause.
constexpr int kQuietPausesWhileKept = 1;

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
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

ReceivingThread::~ReceivingThread()
{
    if (thread_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0)
        ::close(wake_);
}

bool ReceivingThread::announceLocked(bool evenEmpty)
{
    // Once announced, the take() on its way gets what comes meanwhile too.
    if (announced_ || (!evenEmpty && ready_.entries.empty()))
        return false;
    announced_ = true;
    return true;
}

void ReceivingThread::handOver(ReceivedDatagrams& filling)
{
    if (filling.entries.empty())
        return;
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
        // A paced run's replies wait for its next take.
        if (run_.ended || !run_.keep)
            call = announceLocked(false);
    }
    if (call)
        batchReady_();
}

std::optional<std::chrono::steady_clock::time_point> ReceivingThread::sendDue()
{
    std::uint64_t id = 0;
    std::size_t index = 0;
    quint16 port = 0;
    // Held, so that the taker may start another run meanwhile.
    std::shared_ptr<const std::vector<PacedDatagram>> datagrams;
    bool call = false;
    {
        const std::lock_guard lock(mutex_);
        if (run_.ended)
            return std::nullopt;
        if (std::chrono::steady_clock::now() < run_.due)
            return run_.due;
        id = run_.id;
        index = run_.next;
        port = run_.port;
        datagrams = run_.datagrams;
        // The replies to the sends before this one, every few sends, or
        // sooner once they are many. Counted from the last hand-over, so
        // that one made early for the many is not followed by another at
        // the next send.
        if (run_.sentSinceTake >= kSendsPerTake || ready_.entries.size() >= kMostKept) {
            call = announceLocked(false);
            run_.sentSinceTake = 0;
        }
    }
    if (call)
        batchReady_();

    const PacedDatagram& datagram = (*datagrams)[index];
    std::vector<SendFailure> failures;
    for (const quint32 destination : datagram.destinations) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(destination);
        if (datagram.adapter != 0) {
            if (const int error = sendOnLink(descriptor_, destination, port, datagram.adapter, datagram.bytes))
                failures.push_back({destination, error});
            continue;
        }
        if (::sendto(int(descriptor_), datagram.bytes.data(), datagram.bytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to)
            < 0)
            failures.push_back({destination, errno});
    }

    call = false;
    std::optional<std::chrono::steady_clock::time_point> next;
    {
        const std::lock_guard lock(mutex_);
        if (run_.id != id || run_.ended)
            return std::nullopt;
        run_.next = index + 1;
        ++run_.sentSinceTake;
        run_.due = std::chrono::steady_clock::now() + run_.interval;
        failures_.insert(failures_.end(), failures.begin(), failures.end());
        if (run_.next >= datagrams->size())
            run_.ended = true;
        // The taker learns at once that the run is done, or that a send
        // failed.
        if (run_.ended || !failures.empty())
            call = announceLocked(true);
        if (!run_.ended)
            next = run_.due;
    }
    if (call)
        batchReady_();
    return next;
}

bool ReceivingThread::keepingReplies()
{
    const std::lock_guard lock(mutex_);
    return !run_.ended && run_.keep;
}

void ReceivingThread::endRuns()
{
    const std::lock_guard lock(mutex_);
    running_ = false;
    // What the run had not sent is left to the taker (pacedProgress).
    run_.ended = true;
}

bool ReceivingThread::woken()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
    return stopping_;
}

void ReceivingThread::run()
{
    loop();
    endRuns();
}

void ReceivingThread::loop()
{
    const std::unique_ptr<std::uint8_t[]> overflow(new std::uint8_t[kBatch * kOverflow]);
    std::array<mmsghdr, kBatch> headers{};
    std::array<std::array<iovec, 2>, kBatch> vectors{};
    std::array<sockaddr_in, kBatch> senders{};
    // Where each arrived (IP_PKTINFO): a device outside every network of the
    // machine is answered out of the adapter it was heard on.
    constexpr std::size_t kControl = CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(int));
    struct alignas(cmsghdr) Control {
        std::array<char, kControl> bytes;
    };
    std::array<Control, kBatch> controls{};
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
            headers[i].msg_hdr.msg_control = controls[i].bytes.data();
            headers[i].msg_hdr.msg_controllen = kControl;
        }
        const int count = ::recvmmsg(int(descriptor_), headers.data(), kBatch, MSG_DONTWAIT, nullptr);
        filling.bytes.resize(base + std::size_t(std::max(count, 0)) * kSlot);
        for (int i = 0; i < count; ++i) {
            if (senders[i].sin_family != AF_INET)
                continue;
            const quint32 source = ntohl(senders[i].sin_addr.s_addr);
            const std::size_t size = headers[i].msg_len;
            const std::size_t slot = base + std::size_t(i) * kSlot;
            int adapter = 0;
            int ttl = -1;
            for (cmsghdr* control = CMSG_FIRSTHDR(&headers[i].msg_hdr); control;
                 control = CMSG_NXTHDR(&headers[i].msg_hdr, control)) {
                if (control->cmsg_level != IPPROTO_IP)
                    continue;
                if (control->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(control), sizeof info);
                    adapter = info.ipi_ifindex;
                } else if (control->cmsg_type == IP_TTL) {
                    std::memcpy(&ttl, CMSG_DATA(control), sizeof ttl);
                }
            }
            if (size <= kSlot) {
                filling.entries.push_back({source, std::uint32_t(slot), std::uint32_t(size), adapter, ttl});
                continue;
            }
            const std::size_t joined = filling.bytes.size();
            filling.bytes.resize(joined + size);
            std::memcpy(filling.bytes.data() + joined, filling.bytes.data() + slot, kSlot);
            std::memcpy(filling.bytes.data() + joined + kSlot, overflow.get() + std::size_t(i) * kOverflow, size - kSlot);
            filling.entries.push_back({source, std::uint32_t(joined), std::uint32_t(size), adapter, ttl});
        }
        return count;
    };

    for (;;) {
        const auto due = sendDue();
        timespec untilDue{};
        if (due) {
            const auto ns = std::max<std::int64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(*due - std::chrono::steady_clock::now()).count(), 0);
            untilDue = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        }
        std::array<pollfd, 2> waits{{{int(descriptor_), POLLIN, 0}, {wake_, POLLIN, 0}}};
        errno = EINVAL;
        if (fault_ == Fault::PollFails || ::ppoll(waits.data(), waits.size(), due ? &untilDue : nullptr, nullptr) < 0) {
            if (errno == EINTR && fault_ != Fault::PollFails)
                continue;
            const std::string reason = std::string("poll: ") + std::strerror(errno);
            // Before the taker is told, so that it finds the run ended.
            endRuns();
            if (failed_)
                failed_(reason);
            return;
        }
        if (waits[1].revents != 0 && woken())
            return;
        if (waits[0].revents != 0) {
            // Let the rest of a burst arrive so it is taken in one go; a stop
            // request ends the pause. Kept replies are taken first.
            bool kept = keepingReplies();
            auto offered = std::chrono::steady_clock::now();
            const auto offerWhenHeld = [&] {
                if (std::chrono::steady_clock::now() - offered < holdTime_)
                    return;
                handOver(filling);
                offered = std::chrono::steady_clock::now();
            };
            int emptyPauses = 0;
            for (bool first = true;; first = false) {
                if (gatherTime_.count() > 0 && !(first && kept)) {
                    pauses_.fetch_add(1, std::memory_order_relaxed);
                    pollfd stop{wake_, POLLIN, 0};
                    if (::ppoll(&stop, 1, &gather, nullptr) > 0 && woken())
                        return;
                }
                // A long answer does not hold up the run's next send.
                sendDue();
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
                // The run may have ended at the send above.
                kept = keepingReplies();
                if (emptyPauses >= (kept ? kQuietPausesWhileKept : kQuietPauses) || gatherTime_.count() == 0)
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

bool ReceivingThread::startPaced(std::uint64_t run, std::vector<PacedDatagram> datagrams, quint16 port,
                                 std::chrono::steady_clock::time_point first, std::chrono::nanoseconds interval)
{
    {
        const std::lock_guard lock(mutex_);
        if (!running_ || !run_.ended)
            return false;
        const bool none = datagrams.empty();
        run_ = Run{run, std::make_shared<const std::vector<PacedDatagram>>(std::move(datagrams)), port, 0, first, interval,
                   true, none};
        // The caller sent one itself right before.
        run_.sentSinceTake = 1;
    }
    // The thread may be waiting without a time limit.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    return true;
}

void ReceivingThread::stopPaced(std::uint64_t run)
{
    bool call = false;
    {
        const std::lock_guard lock(mutex_);
        if (run_.id != run || run_.ended)
            return;
        run_.ended = true;
        call = announceLocked(false);
    }
    if (call)
        batchReady_();
}

void ReceivingThread::stopKeeping(ReceivedDatagrams& into)
{
    into.clear();
    const std::lock_guard lock(mutex_);
    run_.keep = false;
    // A take that was announced finds nothing then: the taker had these.
    std::swap(into, ready_);
}

ReceivingThread::PacedProgress ReceivingThread::pacedProgress()
{
    const std::lock_guard lock(mutex_);
    PacedProgress progress{run_.id, run_.next, run_.ended, {}};
    std::swap(progress.failures, failures_);
    return progress;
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

bool ReceivingThread::startPaced(std::uint64_t, std::vector<PacedDatagram>, quint16, std::chrono::steady_clock::time_point,
                                 std::chrono::nanoseconds)
{
    return false;
}

void ReceivingThread::stopPaced(std::uint64_t) {}

void ReceivingThread::stopKeeping(ReceivedDatagrams& into)
{
    into.clear();
}

ReceivingThread::PacedProgress ReceivingThread::pacedProgress()
{
    return {};
}

#endif

} // namespace korvane
