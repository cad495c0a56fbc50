#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

// Datagrams as taken off the socket, in arrival order, with their bytes in
// one buffer that keeps its capacity when cleared.
struct ReceivedDatagrams {
    struct Entry {
        quint32 source = 0;  // the sender's plain IPv4 address
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        int adapter = 0;  // index of the adapter it arrived on; 0: not known
        int ttl = -1;     // its time to live on arrival; -1: not known
    };
    std::vector<Entry> entries;
    std::vector<std::uint8_t> bytes;

    void append(quint32 source, std::span<const std::uint8_t> datagram, int adapter = 0, int ttl = -1)
    {
        entries.push_back({source, std::uint32_t(bytes.size()), std::uint32_t(datagram.size()), adapter, ttl});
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
            entries.push_back({entry.source, base + entry.offset, entry.size, entry.adapter, entry.ttl});
    }
    void clear()
    {
        entries.clear();
        bytes.clear();
    }
};

// Takes datagrams off a bound UDP socket on a thread of its own, so that a
// busy GUI thread cannot let the system's buffer overflow; batchReady should
// only post a call to take(). How it gathers and paces: docs/receiving.md.
class ReceivingThread {
public:
    // One datagram of a paced run and where it goes (plain IPv4 addresses,
    // all on the port the run names).
    struct PacedDatagram {
        std::vector<std::uint8_t> bytes;
        std::vector<quint32> destinations;
        // Sent out of this adapter as to a neighbour (sendOnLink); 0: as
        // the routes say.
        int adapter = 0;
    };
    struct SendFailure {
        quint32 destination = 0;
        int error = 0;  // errno
    };
    struct PacedProgress {
        std::uint64_t run = 0;  // the last run started; 0: none yet
        std::size_t sent = 0;
        // No more of it will be sent: all were, it was stopped, or the
        // thread ended.
        bool ended = true;
        std::vector<SendFailure> failures;  // since last asked
    };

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

    // Sends datagrams from this thread: the first at `first`, each next one
    // interval after the one before left, to port. Refused (false) while
    // another run is under way, or once the thread has stopped.
    bool startPaced(std::uint64_t run, std::vector<PacedDatagram> datagrams, quint16 port,
                    std::chrono::steady_clock::time_point first, std::chrono::nanoseconds interval);
    // Sends nothing more of the run (if it is the current one); what it kept
    // is announced.
    void stopPaced(std::uint64_t run);
    // The taker sends something of its own: the current run keeps nothing
    // more, and what it kept comes into into (empty if nothing), so that the
    // replies before that send are handled before it.
    void stopKeeping(ReceivedDatagrams& into);
    // How far the current (or last) run got, and the sends that failed since
    // the last call.
    PacedProgress pacedProgress();

    // Pauses the thread has made to gather datagrams, each a wake-up.
    std::size_t pausesMade() const { return pauses_.load(std::memory_order_relaxed); }

    // A run's replies are announced every this many sends (the caller's own
    // first send counted), so the taker wakes a few times per read.
    static constexpr std::size_t kSendsPerTake = 4;
    // Or sooner, at the next send, once this many are kept, so the buffers
    // stay about one request's replies large at a large site.
    static constexpr std::size_t kMostKept = 3072;

private:
    struct Run {
        std::uint64_t id = 0;
        std::shared_ptr<const std::vector<PacedDatagram>> datagrams;
        quint16 port = 0;
        std::size_t next = 0;
        std::chrono::steady_clock::time_point due{};
        std::chrono::nanoseconds interval{};
        bool keep = false;
        bool ended = true;
        // Sends whose replies are kept since the last hand-over.
        std::size_t sentSinceTake = 0;
    };

    void run();
    void loop();
    // Hands filling's datagrams to the taker (filling is left empty).
    void handOver(ReceivedDatagrams& filling);
    // Sends the run's datagram if it is due; returns when the next one is,
    // if one is still to go.
    std::optional<std::chrono::steady_clock::time_point> sendDue();
    // The thread takes no more runs, and the current one is ended.
    void endRuns();
    // Whether a run is on and what is handed over is kept, not announced.
    bool keepingReplies();
    // Under mutex_: announces ready_ unless a take is on its way already;
    // whether batchReady is to be called.
    bool announceLocked(bool evenEmpty);
    // Reads the wake-up descriptor empty; whether the thread is to stop.
    bool woken();

    qintptr descriptor_;
    std::function<void()> batchReady_;
    std::chrono::microseconds gatherTime_;
    std::chrono::microseconds holdTime_;
    std::function<void(const std::string&)> failed_;
    Fault fault_ = Fault::None;
    std::string startFailure_;
    int wake_ = -1;  // tells the thread to stop, or to look at a new run
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> pauses_{0};
    std::mutex mutex_;
    // The batch handed over and not yet taken; empty once taken.
    ReceivedDatagrams ready_;
    // batchReady was called for ready_, and the take() it posted has not
    // come yet.
    bool announced_ = false;
    Run run_;
    std::vector<SendFailure> failures_;
    bool running_ = false;  // the thread takes runs
    std::thread thread_;
};

} // namespace korvane
