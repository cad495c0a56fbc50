#pragma once

#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/device_change.h"
#include "cli/device_reader.h"
#include "cli/write_batch.h"
#include "platform/reboot_follower.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace korvane {

// One device to change, and where its values came from for messages
// ("plan.csv:3", or empty).
struct ChangeTarget {
    QString device;
    FieldChanges changes;
    QString origin;
};

// What write, apply and restore share: read every device, check every
// device's new values with the window's rules, and only when all pass write
// them, verified, a bounded number of devices at a time. A refused value
// stops everything before the first write; a device that does not answer the
// read is named and not written.
class ChangeCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    QStringList unicastDestinations() const override;
    void start() override;
    void interrupt() override;

protected:
    QList<ChangeTarget> targets_;  // filled by prepare()

private:
    struct Checked {
        QString device;
        CheckedChange change;
        QString mac;  // from the read, to find the device after a reboot
    };

    void checkAll();
    void writeAll(const QList<Checked>& checked);
    void rebootAndFollow(const Checked& device);
    void finishIfDone();
    QString progressText() const;
    // The new IPs of the targets that no target answers from now: a device
    // answering there would make the address taken.
    QStringList probeAddresses() const;

    std::unique_ptr<DeviceReader> reader_;
    std::unique_ptr<WriteBatch> batch_;
    std::unique_ptr<ProgressLine> progress_;
    std::unique_ptr<RebootFollower> follower_;
    QHash<QString, Checked> byDevice_;
    bool batchFinished_ = false;
    int failures_ = 0;
    bool interrupted_ = false;
};

} // namespace korvane
