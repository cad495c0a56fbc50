#pragma once

#include "platform/datagram_sequence.h"
#include "platform/device_link.h"
#include "protocol/device_blocks.h"
#include "protocol/device_list.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One device as a read found it.
struct DeviceReading {
    QString source;  // the address its replies came from
    DeviceRecord record;
    bool complete = false;  // every one of the 37 blocks was heard
    // More than one device answers from the address: the record mixes them.
    bool conflict = false;
    std::vector<std::string> macs;  // every MAC heard from the address, in order
    // The adapter it answered on when its address lies outside every
    // network of the machine (sent to out of that adapter); empty otherwise.
    QString otherSubnet;
};

// Reads devices with the read requests of a read cycle, 40 ms apart, either
// broadcast (a scan: whoever answers) or by unicast to given devices. A
// device that answered some blocks but not all is asked again, by unicast,
// for the blocks it still owes, a few rounds at most: a scan is meant to be
// kept as a backup, so a reply lost on the way should not leave a hole.
class DeviceReader : public QObject {
    Q_OBJECT
public:
    struct Options {
        QList<quint16> offsets;                  // the blocks wanted; empty: all 37
        std::chrono::milliseconds wait{1000};    // for late replies after a round's last request
        int retryRounds = 2;                     // rounds of asking again for missing blocks
        int parallel = 256;                      // devices read by unicast at the same time
        // What a scan spends on asking again, so that hosts forging a reply
        // or two cannot stretch it: the sources asked (those that sent most
        // first), and the time from the end of the broadcast; none: two
        // rounds of the wait and 500 ms each.
        int retrySources = 256;
        std::optional<std::chrono::milliseconds> retryTime{};
    };

    DeviceReader(DeviceLink& link, Options options, QObject* parent = nullptr);
    ~DeviceReader() override;

    // Broadcasts the requests to every network the machine is on (an empty
    // list) or to each of the given broadcast addresses.
    void scan(const QStringList& broadcastAddresses);

    // Reads these devices by unicast; replies from other hosts are ignored.
    void read(const QStringList& devices);

    // Every host that sent at least one block reply, in the order of its
    // first datagram.
    QList<DeviceReading> readings() const;
    // One device's reading, or nothing when it sent no block reply.
    std::optional<DeviceReading> reading(const QString& device) const;
    // Whether the device sent every wanted block.
    bool hasWanted(const QString& device) const;

    struct Progress {
        qsizetype requestsSent = 0;
        qsizetype devicesHeard = 0;
        qsizetype blocksMissing = 0;  // wanted blocks not yet heard from the devices read or heard
    };
    Progress progress() const;

    bool isFinished() const { return finished_; }

signals:
    void finished();

private:
    using Clock = std::chrono::steady_clock;

    struct Job {
        QString device;
        int round = 0;
        std::unique_ptr<DatagramSequence> sequence;
        std::optional<Clock::time_point> deadline;  // set when the round's last request is out
    };

    void onDatagrams(const DatagramBatch& batch);
    void onTick();
    void onBroadcastSent();
    void startJobs();
    void startRound(Job& job, const QList<quint16>& offsets);
    QList<quint16> missing(const QString& device) const;
    QString otherSubnetOf(const QString& device) const;
    void retire(std::unique_ptr<DatagramSequence> sequence);
    void finishIfDone();

    DeviceLink& link_;
    Options options_;
    QTimer tick_;
    QTimer broadcastWait_;
    bool unicastOnly_ = false;
    bool broadcastPhase_ = false;
    bool finished_ = false;
    std::optional<Clock::time_point> broadcastDeadline_;
    std::optional<Clock::time_point> retryDeadline_;  // a scan's asking again ends here
    std::vector<std::unique_ptr<DatagramSequence>> broadcasts_;
    std::deque<QString> queued_;
    std::vector<Job> active_;
    QHash<QString, bool> targets_;  // devices read by unicast; value: whether finished
    DeviceList list_;
    std::vector<DeviceBlocks> blocks_;  // by row of list_
    qsizetype sentByRetired_ = 0;
};

} // namespace korvane
