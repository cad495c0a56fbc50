#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

// Datagrams as taken off the socket: their bytes back to back in one buffer.
// Cleared, it keeps its capacity, so a batch after the first costs no
// allocation.
struct ReceivedDatagrams {
    struct Entry {
        quint32 source = 0;  // the sender's plain IPv4 address
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    std::vector<Entry> entries;
    std::vector<std::uint8_t> bytes;

    void append(quint32 source, std::span<const std::uint8_t> datagram)
    {
        entries.push_back({source, bytes.size(), datagram.size()});
        bytes.insert(bytes.end(), datagram.begin(), datagram.end());
    }
    // Valid until the next append.
    std::span<const std::uint8_t> bytesOf(const Entry& entry) const { return {bytes.data() + entry.offset, entry.size}; }
    void clear()
    {
        entries.clear();
        bytes.clear();
    }
};

// Takes datagrams off a bound UDP socket on a thread of its own, so that the
// system's receive buffer is emptied whatever the GUI thread is busy with (a
// pop-up of thousands of rows opening, a slow repaint): otherwise a few tens
// of milliseconds of such work while thousands of devices answer overflow
// it. Only the taking happens there; what is done with the datagrams stays
// on the thread that calls take().
//
// When datagrams arrive the thread waits gatherTime before it takes them, so
// that the rest of a burst (thousands of devices answering one request)
// arrives meanwhile and is taken in one go. After taking everything waiting
// (and every gatherTime while that lasts) it calls batchReady once, on the
// receiving thread, if the taker has not yet been called for what it now
// holds: batchReady should only post a call to take() (a queued invocation).
class ReceivingThread {
public:
    // Whether this platform has the receiving thread; elsewhere the link
    // reads on the GUI thread.
    static bool available();

    // What a test makes go wrong, to see the link read without the thread.
    enum class Fault : std::uint8_t { None, NoWakeDescriptor, PollFails };

    // descriptor stays owned by the caller and must outlive this object.
    // When waiting on the socket fails the thread ends and calls failed (on
    // the receiving thread) with the system's reason; what it took until then
    // can still be taken.
    ReceivingThread(qintptr descriptor, std::function<void()> batchReady, std::chrono::microseconds gatherTime,
                    std::function<void(const std::string& reason)> failed = {}, Fault fault = Fault::None);
    // Stops the thread and waits for it.
    ~ReceivingThread();

    // Whether the thread runs: not when its wake-up descriptor could not be
    // made (then why is in startFailure()).
    bool started() const { return thread_.joinable(); }
    const std::string& startFailure() const { return startFailure_; }

    ReceivingThread(const ReceivingThread&) = delete;
    ReceivingThread& operator=(const ReceivingThread&) = delete;

    // Replaces into with everything taken since the last call, in arrival
    // order; into's buffers go back to the thread to be filled again.
    void take(ReceivedDatagrams& into);

private:
    void run();

    qintptr descriptor_;
    std::function<void()> batchReady_;
    std::chrono::microseconds gatherTime_;
    std::function<void(const std::string&)> failed_;
    Fault fault_ = Fault::None;
    std::string startFailure_;
    int wake_ = -1;  // tells the thread to stop
    std::mutex mutex_;
    ReceivedDatagrams taken_;
    std::thread thread_;
};

} // namespace korvane
