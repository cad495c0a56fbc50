#pragma once

#include "platform/device_jobs.h"
#include "protocol/reboot_follow.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace korvane {

class ChangeLog;
class DatagramSequence;
class DeviceLink;

// Reboots devices after a write and follows each to where it answers again.
// For every device: the reboot command to its old address, and a block-0
// read there every silencePoll until it falls silent (RebootFollow: one that
// answers throughout is sent the command once more, then given up as not
// rebooted); then every poll a block-0 read broadcast on every network and
// sent to the address it should come back at, until its MAC answers; then
// the five parameter blocks read where it answers (40 ms apart, the missing
// ones again every poll) and compared with what was written. Every reboot
// command sent is a line of the change log given to recordTo(). Everything
// runs from the event loop on one timer; the follower never consumes
// datagrams.
class RebootFollower : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds poll{1000};   // between two polls, and from the reboot to the first
        std::chrono::milliseconds wait{30000};  // from the reboot to giving up
        std::chrono::milliseconds readInterval{40};
        std::chrono::milliseconds silencePoll{100};  // between two polls of its old address, until it falls silent
        // The polls go to the expected address as well as to every network's
        // broadcast address; off when a broadcast reaches it, so that no
        // unanswered unicast leaves this machine's ARP for it pending.
        bool unicastToExpected = true;
        RebootPace pace;
    };

    explicit RebootFollower(DeviceLink& link, Timing timing, QObject* parent = nullptr);
    ~RebootFollower() override;

    // Sends the reboot command to device before returning; gives an id for
    // finished(). mac as the device's block 0 gave it; written and
    // expectedAt as for RebootFollow.
    quint64 follow(const QString& device, const QString& mac, const std::optional<Settings>& written,
                   const std::optional<QString>& expectedAt);

    // Each reboot command sent is recorded there, with the device's MAC;
    // nothing is recorded without a log.
    void recordTo(ChangeLog* log) { log_ = log; }

    // Off while other units answer a broadcast from where the devices were
    // (a box being set up at its factory address): a device is then looked
    // for only at the address it should come back at, and one given DHCP
    // waits until the search by broadcast is on again.
    void searchByBroadcast(bool on) { searchByBroadcast_ = on; }

    qsizetype active() const { return jobs_.size(); }
    // The device of that follow has fallen silent after the command: it
    // has left its old address to reboot.
    bool fellSilent(quint64 id) const;
    const Timing& timing() const { return timing_; }

signals:
    void finished(quint64 id, const QString& device, const korvane::RebootVerdict& verdict);
    // The device stopped answering at its old address: it is booting.
    void wentSilent(quint64 id);

private:
    struct Following {
        RebootFollow follow;
        SteadyClock::time_point started;  // the first reboot command
        SteadyClock::time_point nextPoll;
        SteadyClock::time_point giveUp;
        DatagramSequence* readBack = nullptr;  // a child of the follower
        bool silenceSaid = false;
    };
    using Jobs = DeviceJobs<Following>;

    void onDatagram(const QString& source, const QByteArray& datagram);
    void onTick();
    void readBack(Jobs::Job& job);
    void finish(quint64 id);
    void sendCommand(const QString& device, const QString& mac);

    DeviceLink& link_;
    Timing timing_;
    QTimer tick_;
    Jobs jobs_;
    ChangeLog* log_ = nullptr;
    std::optional<SteadyClock::time_point> lastBroadcast_;
    bool searchByBroadcast_ = true;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::RebootVerdict)
