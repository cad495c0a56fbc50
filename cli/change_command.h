#pragma once

#include "cli/change_report.h"
#include "cli/command_run.h"
#include "cli/temporary_alias.h"
#include "cli/console.h"
#include "cli/change_check.h"
#include "cli/device_pipeline.h"
#include "cli/neighbour_pin.h"
#include "cli/write_batch.h"
#include "platform/change_log.h"
#include "platform/device_reader.h"
#include "platform/reboot_follower.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace korvane {

// One device to change, and where its values came from for messages
// ("plan.csv:3", or empty).
struct ChangeTarget {
    QString device;  // where it answers; empty for a MAC not yet found
    Settings changes;
    QString origin;
    QString mac;       // found by this MAC in a scan ("02:4B:56:12:01:0A"), or empty
    QString savedMac;  // restore --by-address: the MAC the backup holds, to compare
    QStringList macAddresses;  // the MAC answered from all of these in the scan: not written
    QString refusal;           // why the target is not written, found before any read (restore)
    QString lastAt;            // revert: where the change log last saw the MAC
    QString replaces = {};     // replace: the MAC of the unit whose settings this one takes
};

// korvane write, apply and restore: read every device, check all their new
// values with the window's rules, and only when all pass write them, verified,
// a few at a time, each through its DevicePipeline (docs/commands.md).
class ChangeCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    std::optional<int> prepare() override;
    NetworkUse networkUse() const override { return {unicastDestinations(), needsScan(), true}; }
    void start() override;
    void interrupt() override;

protected:
    // Only read and show what would change.
    virtual bool dryRun() const { return invocation_.dryRun; }

    QList<ChangeTarget> targets_;  // filled by prepare()

private:
    // Fill targets_ from the plan or the backup file; an exit status when
    // the file is refused.
    std::optional<int> takePlan();
    std::optional<int> takeBackup();

    struct Checked {
        QString device;
        CheckedChange change;
        QString mac;  // from the read, to find the device after a reboot
        DeviceResult* report = nullptr;  // in results_, made before the check; nullptr once refused
        QString origin;                  // "plan.csv:3: ", or empty
        const ChangeTarget* target = nullptr;
    };

    bool needsScan() const;
    // The targets' addresses, each once: where the run sends by unicast.
    QStringList unicastDestinations() const;
    // One broadcast block-0 read on the adapter of every local address the
    // run sends to, before anything goes there by unicast: who answers from
    // each of them.
    void proveAddresses();
    // Every MAC heard from an address (pre-read, scan, read) and whether one
    // request was answered with different bytes.
    QStringList macsHeardAt(const QString& address, bool* differed) const;
    // After the scan: where each target named by MAC answers; then the read
    // of the devices and new addresses the scan did not hear.
    void findByMac();
    // write MAC, where the scan heard more units at the MAC's address: the
    // address's neighbour entry pinned to it when the tool may.
    void pinIfShared(const ChangeTarget& target);
    void readDevices();
    // The reading of whoever answers from an address, from the read or the scan.
    std::optional<DeviceReading> heard(const QString& address) const;
    bool heardAll(const QString& address) const;
    // apply and restore go on without a device whose values cannot be written.
    bool skipsUnwritable() const;
    QString resultKey(const ChangeTarget& target) const { return target.device.isEmpty() ? target.mac : target.device; }

    void checkAll();
    void writeAll(QList<Checked>& checked);
    void rebootAndFollow(DevicePipeline& device);
    // One device's outcome: its result, and its line on standard output or error.
    void show(DevicePipeline& device, const DevicePipeline::Outcome& outcome);
    void finishIfDone();
    QString progressText() const;
    // The new IPs of the targets that no target answers from now: a device
    // answering there would make the address taken.
    QStringList probeAddresses() const;
    bool json() const { return invocation_.format == OutputFormat::Json; }
    DeviceResult& resultOf(const QString& device);
    // Prints the --json report (nothing otherwise) and ends the run.
    void finish(int status);

    std::unique_ptr<DeviceReader> proof_;    // the broadcast pre-read, when no scan is made
    std::unique_ptr<TemporaryAlias> alias_;  // for an address nothing reached
    // write MAC at an address in conflict, with the privilege: the address's
    // neighbour entry pinned to that MAC; only the unicast read counts there.
    std::unique_ptr<NeighbourPin> pin_;
    QStringList aliasTried_;
    std::unique_ptr<DeviceReader> scanner_;  // only when a target is named by MAC
    std::unique_ptr<DeviceReader> reader_;
    std::unique_ptr<WriteBatch> batch_;
    std::unique_ptr<ProgressLine> progress_;
    std::unique_ptr<RebootFollower> follower_;
    std::vector<std::unique_ptr<DevicePipeline>> pipelines_;
    QHash<QString, DevicePipeline*> byDevice_;
    // A device moves to an address another device of the run leaves: the
    // reboots wait for every write, so that the two never answer together.
    bool holdReboots_ = false;
    QList<DevicePipeline*> heldReboots_;
    bool batchFinished_ = false;
    int failures_ = 0;
    bool interrupted_ = false;
    ChangeLog log_{QStringLiteral("korvane")};
    QList<DeviceResult> results_;          // one per target, in their order
    QStringList unchangedOnly_;  // devices that hold the new values already, but could not take a write
};

} // namespace korvane
