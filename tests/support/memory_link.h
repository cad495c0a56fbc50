#pragma once

#include "platform/device_link.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// A device link that keeps what the window sends and lets a test play the
// devices' side by delivering datagrams.
class MemoryLink : public korvane::DeviceLink {
    Q_OBJECT
public:
    struct Sent {
        QString destination;  // kBroadcast for a broadcast
        QByteArray bytes;
    };
    static inline const QString kBroadcast = QStringLiteral("<broadcast>");

    using korvane::DeviceLink::DeviceLink;

    void bind() override
    {
        ++bindCount;
        if (!bindFailure.isEmpty())
            emit bindFailed(bindFailure);
    }
    void send(const QString& address, const QByteArray& datagram) override
    {
        sent.append({address, datagram});
        if (onSend)
            onSend(address, datagram);
    }
    void broadcast(const QByteArray& datagram) override
    {
        sent.append({kBroadcast, datagram});
        if (onSend)
            onSend(kBroadcast, datagram);
    }

    void deliver(const QString& source, const QByteArray& datagram) { emit datagramReceived(source, datagram); }

    QList<Sent> sent;
    // Called after each send is recorded: a test plays the devices here.
    std::function<void(const QString& destination, const QByteArray& datagram)> onSend;
    QString bindFailure;  // non-empty: the next bind fails with this reason
    int bindCount = 0;
};
