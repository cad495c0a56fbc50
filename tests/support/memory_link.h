#pragma once

#include "platform/byte_array_bridge.h"
#include "platform/device_link.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

    // Takes a paced run only when a test says so; the test then plays the
    // link's side with reportPaced.
    quint64 sendPaced(const QList<korvane::OutgoingDatagram>& datagrams, std::chrono::milliseconds interval) override
    {
        if (!pacing)
            return 0;
        pacedRuns.append({++lastRun, datagrams, interval, false});
        return lastRun;
    }
    void stopPaced(quint64 run) override
    {
        for (PacedRun& paced : pacedRuns)
            if (paced.run == run)
                paced.stopped = true;
    }
    void reportPaced(quint64 run, qsizetype sent, bool ended) { emit pacedSent(run, sent, ended); }

    // Datagrams as the receiving thread hands them over.
    void deliver(const korvane::DatagramBatch& batch) { DeviceLink::deliver(batch); }
    // One datagram from a device, as a batch of its own.
    void deliver(const QString& source, const QByteArray& datagram) { DeviceLink::deliver(source, datagram); }
    // Datagrams that arrive together, as one batch.
    void deliver(const QList<std::pair<QString, QByteArray>>& datagrams)
    {
        std::vector<std::string> sources;
        sources.reserve(static_cast<std::size_t>(datagrams.size()));
        for (const auto& datagram : datagrams)
            sources.push_back(datagram.first.toStdString());
        korvane::DatagramBatch batch;
        for (qsizetype i = 0; i < datagrams.size(); ++i)
            batch.append(datagrams[i].first, sources[std::size_t(i)], korvane::asBytes(datagrams[i].second));
        DeviceLink::deliver(batch);
    }

    QList<Sent> sent;
    struct PacedRun {
        quint64 run = 0;
        QList<korvane::OutgoingDatagram> datagrams;
        std::chrono::milliseconds interval{};
        bool stopped = false;
    };
    bool pacing = false;  // whether sendPaced takes runs
    QList<PacedRun> pacedRuns;
    quint64 lastRun = 0;
    // Called after each send is recorded: a test plays the devices here.
    std::function<void(const QString& destination, const QByteArray& datagram)> onSend;
    QString bindFailure;  // non-empty: the next bind fails with this reason
    int bindCount = 0;
};
