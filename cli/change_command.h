#pragma once

#include "cli/change_report.h"
#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/change_check.h"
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
    QString device;
    FieldChanges changes;
    QString origin;
};

// korvane write, apply and restore: the devices and their new values come
// from the command line (write), a plan file (apply: one bad row refuses the
// whole plan before anything is sent) or a backup (restore: the writable
// values, back into the devices at their saved addresses). Then each is the
// same: read every device, check every device's new values with the window's
// rules, and only when all pass write them, verified, a bounded number of
// devices at a time. A refused value stops everything before the first
// write; a device that does not answer the read is named and not written.
class ChangeCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    std::optional<int> prepare() override;
    QStringList unicastDestinations() const override;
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
    };

    void checkAll();
    void writeAll(const QList<Checked>& checked);
    void rebootAndFollow(const Checked& device);
    void finishIfDone();
    QString progressText() const;
    // The new IPs of the targets that no target answers from now: a device
    // answering there would make the address taken.
    QStringList probeAddresses() const;
    bool json() const { return invocation_.format == OutputFormat::Json; }
    DeviceResult& resultOf(const QString& device);
    // Prints the --json report (nothing otherwise) and ends the run.
    void finish(int status);

    std::unique_ptr<DeviceReader> reader_;
    std::unique_ptr<WriteBatch> batch_;
    std::unique_ptr<ProgressLine> progress_;
    std::unique_ptr<RebootFollower> follower_;
    QHash<QString, Checked> byDevice_;
    bool batchFinished_ = false;
    int failures_ = 0;
    bool interrupted_ = false;
    ChangeLog log_{QStringLiteral("korvane")};
    QHash<QString, LoggedWrite> written_;  // by device, while its write is under way
    QList<DeviceResult> results_;          // one per target, in their order
};

} // namespace korvane
