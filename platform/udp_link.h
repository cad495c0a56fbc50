#pragma once

#include "platform/device_link.h"
#include "platform/local_interface.h"
#include "protocol/memory_map.h"

#include <QHostAddress>
#include <QList>

#include <functional>

class QUdpSocket;

namespace korvane {

// The device link over UDP: one socket on the device port, used for sending
// and receiving, owned by this port alone.
class UdpLink : public DeviceLink {
    Q_OBJECT
public:
    struct Options {
        QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 port = kDevicePort;  // local port and destination port of every send
        // Asked again before each send, because adapters come and go while
        // the program runs (a laptop joining a wireless network).
        std::function<QList<LocalInterface>()> interfaces = systemInterfaces;
        // Bursts of replies from many devices must not overflow the socket
        // while the window is busy; the system may grant less.
        int receiveBufferBytes = 4 * 1024 * 1024;
    };

    explicit UdpLink(QObject* parent = nullptr);
    explicit UdpLink(Options options, QObject* parent = nullptr);
    ~UdpLink() override;

    void bind() override;
    void send(const QString& address, const QByteArray& datagram) override;
    void broadcast(const QByteArray& datagram) override;

    bool isBound() const;
    quint16 port() const { return options_.port; }

private:
    void refreshOwnAddresses(const QList<LocalInterface>& interfaces);
    void write(const QByteArray& datagram, const QHostAddress& destination);
    void readPending();

    Options options_;
    QUdpSocket* socket_ = nullptr;
    QList<QHostAddress> own_;
};

} // namespace korvane
