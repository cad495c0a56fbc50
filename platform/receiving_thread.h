#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

// Datagrams as taken off the socket, in arrival order, and one buffer their
// bytes lie in. The receiving thread has the system write them straight into
// the buffer, each at its own place (entries say where), and Qt's reading
// copies them in one after the other. Cleared, it keeps its capacity, so a
// batch after the first few costs no allocation.
struct ReceivedDatagrams {
    struct Entry {
        quint32 source = 0;  // the sender's plain IPv4 address
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    std::vector<Entry> entries;
    std::vector<std::uint8_t> bytes;

    void append(quint32 source, std::span<const std::uint8_t> datagram)
    {
        entries.push_back({source, std::uint32_t(bytes.size()), std::uint32_t(datagram.size())});
        bytes.insert(bytes.end(), datagram.begin(), datagram.end());
    }
    // Valid until the next append.
    std::span<const std::uint8_t> bytesOf(const Entry& entry) const { return {bytes.data() + entry.offset, entry.size}; }
    // Adds more's datagrams after these.
    void append(const ReceivedDatagrams& more)
    {
        const auto base = std::uint32_t(bytes.size());
        bytes.insert(bytes.end(), more.bytes.begin(), more.bytes.end());
        for (const Entry& entry : more.entries)
            entries.push_back({entry.source, base + entry.offset, entry.size});
    }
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
// arrives meanwhile and is taken in one go, and goes on so, a pause and a
// drain at a time, until two pauses in a row bring nothing more. Then it
// hands what it took over and calls batchReady once, on the receiving thread:
// batchReady should only post a call to take() (a queued invocation). While
// datagrams keep coming, what was taken is handed over every holdTime. What
// is handed over before the taker took the last batch joins it, and
// batchReady is not called again for it.
//
// So a wake-up of the taker's thread carries a whole answer to a request
// rather than a pause's worth of it, and the last datagram of a burst reaches
// the taker about three gatherTimes after it arrived, at most. When the taker
// says it takes by itself at a given time (takesAt), what is handed over
// shortly before waits for that instead of waking it.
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
                    std::chrono::microseconds holdTime, std::function<void(const std::string& reason)> failed = {},
                    Fault fault = Fault::None);
    // Stops the thread and waits for it.
    ~ReceivingThread();

    // Whether the thread runs: not when its wake-up descriptor could not be
    // made (then why is in startFailure()).
    bool started() const { return thread_.joinable(); }
    const std::string& startFailure() const { return startFailure_; }

    ReceivingThread(const ReceivingThread&) = delete;
    ReceivingThread& operator=(const ReceivingThread&) = delete;

    // Replaces into with the batch handed over since the last call (empty if
    // none), in arrival order; into's buffers go back to the thread to be
    // filled again.
    void take(ReceivedDatagrams& into);

    // The taker calls takeKept() by itself at `when` (it sends then): a batch
    // handed over up to kLongestKeep before waits for it rather than calling
    // batchReady, and calls it kLateTake after `when` if it is still there.
    void takesAt(std::chrono::steady_clock::time_point when);
    // As take(), but only a batch that waits for the taker's own take: one
    // that batchReady was called for is left to the take() it posted.
    void takeKept(ReceivedDatagrams& into);

    static constexpr std::chrono::milliseconds kLongestKeep{50};
    static constexpr std::chrono::milliseconds kLateTake{5};

private:
    void run();
    // Hands filling's datagrams to the taker (filling is left empty).
    void handOver(ReceivedDatagrams& filling);
    // Calls batchReady for a kept batch whose taker is late; returns how long
    // the batch may still wait, if one does.
    std::optional<std::chrono::nanoseconds> callLateTaker();

    qintptr descriptor_;
    std::function<void()> batchReady_;
    std::chrono::microseconds gatherTime_;
    std::chrono::microseconds holdTime_;
    std::function<void(const std::string&)> failed_;
    Fault fault_ = Fault::None;
    std::string startFailure_;
    int wake_ = -1;  // tells the thread to stop
    std::atomic<std::int64_t> takesAt_{0};  // steady_clock, in ns; 0: never
    std::mutex mutex_;
    // The batch handed over and not yet taken; empty once taken.
    ReceivedDatagrams ready_;
    // batchReady was called for ready_, and the take() it posted has not
    // come yet.
    bool announced_ = false;
    // When a batch kept for the taker's own take calls batchReady after all.
    std::chrono::steady_clock::time_point keptUntil_{};
    std::thread thread_;
};

} // namespace korvane
