#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

// One datagram as taken off the socket: the sender's plain IPv4 address and
// the bytes.
struct ReceivedDatagram {
    quint32 source = 0;
    QByteArray bytes;
};

// Takes datagrams off a bound UDP socket on a thread of its own, so that the
// system's receive buffer is emptied whatever the GUI thread is busy with (a
// pop-up of thousands of rows opening, a slow repaint): otherwise a few tens
// of milliseconds of such work while thousands of devices answer overflow
// it. Only the taking happens there; what is done with the datagrams stays
// on the thread that calls take().
//
// Batches of datagrams are handed over with one call of batchReady per
// batch, made on the receiving thread when the first datagram of a batch is
// taken: it should only post a call to take() (a queued invocation).
class ReceivingThread {
public:
    // Whether this platform has the receiving thread; elsewhere the link
    // reads on the GUI thread.
    static bool available();

    // descriptor stays owned by the caller and must outlive this object.
    // After each read, datagrams arriving within gatherTime join the batch.
    ReceivingThread(qintptr descriptor, std::function<void()> batchReady, std::chrono::milliseconds gatherTime);
    // Stops the thread and waits for it.
    ~ReceivingThread();

    ReceivingThread(const ReceivingThread&) = delete;
    ReceivingThread& operator=(const ReceivingThread&) = delete;

    // Everything taken since the last call, in arrival order.
    std::vector<ReceivedDatagram> take();

private:
    void run();

    qintptr descriptor_;
    std::function<void()> batchReady_;
    std::chrono::milliseconds gatherTime_;
    int wake_ = -1;  // tells the thread to stop
    std::mutex mutex_;
    std::vector<ReceivedDatagram> taken_;
    std::thread thread_;
};

} // namespace korvane
