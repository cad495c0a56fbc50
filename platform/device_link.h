#pragma once

#include "platform/datagram_batch.h"
#include "platform/outgoing_datagram.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace korvane {

// The adapter a device outside every network of the machine answered on,
// which the link sends to it through.
struct OutsideAdapter {
    int index = 0;
    QString name;
};

// The window's only way to the devices. Production uses the UDP link; the
// window tests use an in-memory link that records what is sent.
class DeviceLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DeviceLink() override = default;

    // Starts listening on the device port, and sends from it. Reports failure
    // through bindFailed. Only the first call does anything, and a link sends
    // nothing before it: one that is asked to send first binds first. A link
    // whose bind failed sends nothing; asked to send, it may try again.
    virtual void bind() = 0;

    // One datagram to one IPv4 address (dotted text), device port.
    virtual void send(const QString& address, const QByteArray& datagram) = 0;

    // One datagram to the broadcast address of every network the machine is on.
    virtual void broadcast(const QByteArray& datagram) = 0;

    // For a read's requests, never where a reply is awaited: where the link
    // can, it sends them itself, an interval apart, and hands their replies
    // on every few sends (docs/receiving.md); any other send hands what was
    // kept on first. Returns the run's number, 0 where the link cannot (the
    // caller then times the sends itself); pacedSent tells how it goes.
    virtual quint64 sendPaced(const QList<OutgoingDatagram>& datagrams, std::chrono::milliseconds interval)
    {
        (void)datagrams;
        (void)interval;
        return 0;
    }
    // Sends nothing more of the run; what it kept is handed on.
    virtual void stopPaced(quint64 run) { (void)run; }

    // Where a device whose address lies outside every network of the
    // machine was last heard: the link sends to it out of that adapter, as
    // to a neighbour. Nothing for an address on one of the networks, or one
    // not heard from.
    virtual std::optional<OutsideAdapter> outsideAdapter(const QString& address) const
    {
        (void)address;
        return std::nullopt;
    }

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
    // refuses); emitted within the send() or broadcast() call, and for a
    // paced run's datagrams before the next pacedSent.
    void sendFailed(const QString& destination, const QString& reason);
    // How many of a paced run's datagrams have left, told together with the
    // replies it kept (its failures come through sendFailed before). Ended:
    // no more will leave, because all did, or because the link cannot go on
    // (then the caller sends the rest itself).
    void pacedSent(quint64 run, qsizetype sent, bool ended);

protected:
    // Emits datagramsReceived, then datagramReceived for each datagram.
    void deliver(const DatagramBatch& batch);
    // One datagram as a batch of its own.
    void deliver(const QString& source, const QByteArray& datagram);

private:
    bool oneByOneListened() const;
};

} // namespace korvane
