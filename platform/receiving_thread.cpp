#include "receiving_thread.h"

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#endif

namespace korvane {

#if defined(Q_OS_LINUX)

namespace {

// Datagrams taken per system call (recvmmsg), each into a slot large enough
// for any UDP datagram. The slots are never written by us, so only the pages
// a datagram lands in are ever touched.
constexpr int kBatch = 64;
constexpr std::size_t kLargestDatagram = 65536;

} // namespace

bool ReceivingThread::available()
{
    return true;
}

ReceivingThread::ReceivingThread(qintptr descriptor, std::function<void()> batchReady, std::chrono::microseconds gatherTime,
                                 std::function<void(const std::string&)> failed, Fault fault)
    : descriptor_(descriptor), batchReady_(std::move(batchReady)), gatherTime_(gatherTime), failed_(std::move(failed)),
      fault_(fault)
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

void ReceivingThread::run()
{
    const std::unique_ptr<std::uint8_t[]> slots(new std::uint8_t[kBatch * kLargestDatagram]);
    std::array<mmsghdr, kBatch> headers{};
    std::array<iovec, kBatch> vectors{};
    std::array<sockaddr_in, kBatch> senders{};
    const timespec gather{static_cast<time_t>(gatherTime_.count() / 1000000), static_cast<long>(gatherTime_.count() % 1000000) * 1000};

    for (;;) {
        std::array<pollfd, 2> waits{{{int(descriptor_), POLLIN, 0}, {wake_, POLLIN, 0}}};
        errno = EINVAL;
        if (fault_ == Fault::PollFails || ::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR && fault_ != Fault::PollFails)
                continue;
            if (failed_)
                failed_(std::string("poll: ") + std::strerror(errno));
            return;
        }
        if (waits[1].revents != 0)
            return;
        // Let the rest of a burst arrive, so that it is taken and handed
        // over in one go rather than a wake-up per datagram; a stop request
        // ends the pause.
        if (gatherTime_.count() > 0) {
            pollfd stop{wake_, POLLIN, 0};
            if (::ppoll(&stop, 1, &gather, nullptr) > 0)
                return;
        }

        bool handOver = false;
        // While a drain lasts (devices sending faster than it takes), what
        // it took so far is handed over every gatherTime, not only at its end.
        auto handedOver = std::chrono::steady_clock::now();
        for (;;) {
            for (int i = 0; i < kBatch; ++i) {
                vectors[i] = {slots.get() + std::size_t(i) * kLargestDatagram, kLargestDatagram};
                headers[i].msg_hdr = {};
                headers[i].msg_hdr.msg_name = &senders[i];
                headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                headers[i].msg_hdr.msg_iov = &vectors[i];
                headers[i].msg_hdr.msg_iovlen = 1;
            }
            const int count = ::recvmmsg(int(descriptor_), headers.data(), kBatch, MSG_DONTWAIT, nullptr);
            if (count <= 0)
                break;
            {
                const std::lock_guard lock(mutex_);
                // Empty: the taker has taken what it was called for, so it
                // must be called again.
                handOver = handOver || taken_.entries.empty();
                for (int i = 0; i < count; ++i)
                    if (senders[i].sin_family == AF_INET)
                        taken_.append(ntohl(senders[i].sin_addr.s_addr),
                                      {static_cast<const std::uint8_t*>(vectors[i].iov_base), headers[i].msg_len});
            }
            if (count < kBatch)
                break;
            if (handOver && std::chrono::steady_clock::now() - handedOver >= gatherTime_) {
                batchReady_();
                handOver = false;
                handedOver = std::chrono::steady_clock::now();
            }
        }
        if (handOver)
            batchReady_();
    }
}

void ReceivingThread::take(ReceivedDatagrams& into)
{
    into.clear();
    const std::lock_guard lock(mutex_);
    std::swap(into, taken_);
}

#else

bool ReceivingThread::available()
{
    return false;
}

ReceivingThread::ReceivingThread(qintptr descriptor, std::function<void()> batchReady, std::chrono::microseconds gatherTime,
                                 std::function<void(const std::string&)> failed, Fault fault)
    : descriptor_(descriptor), batchReady_(std::move(batchReady)), gatherTime_(gatherTime), failed_(std::move(failed)),
      fault_(fault)
{
}

ReceivingThread::~ReceivingThread() = default;

void ReceivingThread::run() {}

void ReceivingThread::take(ReceivedDatagrams& into)
{
    into.clear();
}

#endif

} // namespace korvane
