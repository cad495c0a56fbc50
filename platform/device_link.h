#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace korvane {

// The window's only way to the devices. Production uses the UDP link; the
// window tests use an in-memory link that records what is sent.
class DeviceLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DeviceLink() override = default;

    // Starts listening on the device port. Reports failure through bindFailed.
    virtual void bind() = 0;

    // One datagram to one IPv4 address (dotted text), device port.
    virtual void send(const QString& address, const QByteArray& datagram) = 0;

    // One datagram to the broadcast address of every network the machine is on.
    virtual void broadcast(const QByteArray& datagram) = 0;

signals:
    // One per datagram from another host; the machine's own datagrams never
    // come through here.
    void datagramReceived(const QString& source, const QByteArray& datagram);
    void bindFailed(const QString& reason);
};

} // namespace korvane
