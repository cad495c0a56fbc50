#include "receiving_thread.h"

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#endif

namespace korvane {

namespace {

#if defined(Q_OS_LINUX)
// Datagrams taken per system call (recvmmsg), each into a buffer large
// enough for any UDP datagram; only the pages a datagram lands in are ever
// touched.
constexpr int kBatch = 32;
constexpr std::size_t kLargestDatagram = 65536;
#endif

} // namespace

#if defined(Q_OS_LINUX)

bool ReceivingThread::available()
{
    return true;
}

ReceivingThread::ReceivingThread(qintptr descriptor, std::function<void()> batchReady, std::chrono::milliseconds gatherTime)
    : descriptor_(descriptor), batchReady_(std::move(batchReady)), gatherTime_(gatherTime), wake_(::eventfd(0, EFD_CLOEXEC))
{
    thread_ = std::thread([this] { run(); });
}

ReceivingThread::~ReceivingThread()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
}

void ReceivingThread::run()
{
    std::vector<char> buffer(kBatch * kLargestDatagram);
    std::array<mmsghdr, kBatch> headers{};
    std::array<iovec, kBatch> vectors{};
    std::array<sockaddr_in, kBatch> senders{};
    std::vector<ReceivedDatagram> batch;

    for (;;) {
        std::array<pollfd, 2> waits{{{int(descriptor_), POLLIN, 0}, {wake_, POLLIN, 0}}};
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents != 0)
            return;

        for (;;) {
            for (int i = 0; i < kBatch; ++i) {
                vectors[i] = {buffer.data() + std::size_t(i) * kLargestDatagram, kLargestDatagram};
                headers[i].msg_hdr = {};
                headers[i].msg_hdr.msg_name = &senders[i];
                headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                headers[i].msg_hdr.msg_iov = &vectors[i];
                headers[i].msg_hdr.msg_iovlen = 1;
            }
            const int count = ::recvmmsg(int(descriptor_), headers.data(), kBatch, MSG_DONTWAIT, nullptr);
            if (count <= 0)
                break;
            for (int i = 0; i < count; ++i)
                if (senders[i].sin_family == AF_INET)
                    batch.push_back({ntohl(senders[i].sin_addr.s_addr),
                                     QByteArray(static_cast<const char*>(vectors[i].iov_base), qsizetype(headers[i].msg_len))});
            if (count < kBatch)
                break;
        }
        if (batch.empty())
            continue;

        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            first = taken_.empty();
            if (first)
                taken_.swap(batch);
            else
                taken_.insert(taken_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        }
        batch.clear();
        if (first)
            batchReady_();
        // Let the rest of a burst arrive, so it is taken and handed over in
        // a few batches rather than one wake-up per datagram.
        if (gatherTime_.count() > 0)
            std::this_thread::sleep_for(gatherTime_);
    }
}

std::vector<ReceivedDatagram> ReceivingThread::take()
{
    std::vector<ReceivedDatagram> result;
    const std::lock_guard lock(mutex_);
    result.swap(taken_);
    return result;
}

#else

bool ReceivingThread::available()
{
    return false;
}

ReceivingThread::ReceivingThread(qintptr descriptor, std::function<void()> batchReady, std::chrono::milliseconds gatherTime)
    : descriptor_(descriptor), batchReady_(std::move(batchReady)), gatherTime_(gatherTime)
{
}

ReceivingThread::~ReceivingThread() = default;

void ReceivingThread::run() {}

std::vector<ReceivedDatagram> ReceivingThread::take()
{
    return {};
}

#endif

} // namespace korvane
