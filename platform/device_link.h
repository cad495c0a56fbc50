#pragma once

#include "platform/datagram_batch.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>

namespace korvane {

// The window's only way to the devices. Production uses the UDP link; the
// window tests use an in-memory link that records what is sent.
class DeviceLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DeviceLink() override = default;

    // Starts listening on the device port, and sends from it. Reports failure
    // through bindFailed. Only the first call does anything, and a link sends
    // nothing before it: one that is asked to send first binds first.
    virtual void bind() = 0;

    // One datagram to one IPv4 address (dotted text), device port.
    virtual void send(const QString& address, const QByteArray& datagram) = 0;

    // One datagram to the broadcast address of every network the machine is on.
    virtual void broadcast(const QByteArray& datagram) = 0;

    // The caller sends again at `when`, and what arrives until then is not
    // needed sooner: the link may keep it until that send (and hand it on
    // first thing in it) rather than wake the program for it. For the
    // requests of a read, whose replies only fill the list; never where a
    // reply is awaited. What is kept past `when` (no send came) is handed on
    // a few milliseconds later all the same.
    virtual void nextSendAt(std::chrono::steady_clock::time_point when) { (void)when; }

signals:
    // One per batch of datagrams from other hosts (the machine's own never
    // come through here): thousands of devices answering a read cost a few
    // calls, not thousands. The batch is valid during the call only.
    void datagramsReceived(const korvane::DatagramBatch& batch);
    // The same datagrams one by one, after their batch, for listeners that
    // take few of them; made only while something listens, since each one
    // copies its bytes.
    void datagramReceived(const QString& source, const QByteArray& datagram);
    void bindFailed(const QString& reason);
    // A datagram the system would not send (no route, a broadcast it
    // refuses); emitted within the send() or broadcast() call.
    void sendFailed(const QString& destination, const QString& reason);

protected:
    // Emits datagramsReceived, then datagramReceived for each datagram.
    void deliver(const DatagramBatch& batch);
    // One datagram as a batch of its own.
    void deliver(const QString& source, const QByteArray& datagram);

private:
    bool oneByOneListened() const;
};

} // namespace korvane
