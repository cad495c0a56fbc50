#pragma once

#include "cli/command_run.h"
#include "cli/neighbour_pin.h"
#include "platform/change_log.h"
#include "platform/device_reader.h"
#include "platform/reboot_follower.h"

#include <memory>

namespace korvane {

// korvane reboot: one reboot command to each device named. Block 0 of each
// is read first: an address that more than one device answers from gets
// nothing, since the command would reach whichever one the network picks;
// one that devices answer from other addresses (a directed broadcast) gets
// it only with --yes; one where nothing answers is sent it all the same, and
// that is said (exit 1). With --follow each device that answered the read
// is followed through its reboot: only a pause in its answers and its MAC
// answering again make it rebooted.
class RebootCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    // A broadcast address reaches every device on its network: not without --yes.
    std::optional<int> prepare() override;
    // Devices named by MAC are found by a scan.
    NetworkUse networkUse() const override { return {invocation_.addresses, !invocation_.macs.isEmpty()}; }
    void start() override;

private:
    struct Target {
        QString address;
        QString mac;  // as named on the command line; empty when named by address
    };

    void findByMac();
    void readAddresses();
    void sendReboots();
    std::optional<DeviceReading> readingOf(const QString& address) const;
    // A block 0 from a host that was not asked, while the addresses are read.
    void noteStray(const QString& source, const QByteArray& datagram);
    void followed(const QString& device, const QString& mac, const RebootVerdict& verdict);
    // Pins the address's neighbour entry to the target's MAC, when it is
    // named by one and the tool may: whether a send there reaches it alone.
    bool pinnedTo(const Target& target);
    void finishIfDone();

    struct Stray {
        QString source;
        QString mac;
    };

    QList<Target> targets_;
    QList<Stray> strays_;
    ChangeLog log_{QStringLiteral("korvane")};
    std::unique_ptr<RebootFollower> follower_;  // with --follow
    QHash<quint64, QString> followedMacs_;     // by follow id
    bool sent_ = false;
    bool sendFailed_ = false;
    int status_ = 0;
    std::unique_ptr<DeviceReader> scanner_;
    // A device named by MAC at an address in conflict, with the privilege:
    // the address's neighbour entry pinned to it while it is sent to.
    std::unique_ptr<NeighbourPin> pin_;
    std::unique_ptr<DeviceReader> reader_;
};

// korvane dhcp-on: "DHCP ON" broadcast to every device on the network.
class DhcpOnCommand : public BroadcastRun {
    Q_OBJECT
public:
    using BroadcastRun::BroadcastRun;

    // Without --yes nothing is sent: one datagram changes every device.
    std::optional<int> prepare() override;
    void start() override;
};

} // namespace korvane
