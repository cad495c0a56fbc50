#pragma once

#include "cli/command_run.h"
#include "cli/temporary_alias.h"
#include "cli/console.h"
#include "cli/device_output.h"
#include "cli/site_file.h"
#include "platform/device_reader.h"

#include <QElapsedTimer>

#include <memory>

namespace korvane {

// korvane scan, backup and read: the read requests of a read cycle, then the
// devices that answered put out. scan broadcasts and prints in reply order;
// backup is a scan kept in a JSON file with the time and the program's
// version, for restore; read asks one device by unicast, so across routers
// too, after one broadcast block-0 read on its adapter (when it is on a
// local network) has proven that one device answers from its address. A
// MAC heard from two addresses is named by all three.
class ReadCommand : public BroadcastRun {
    Q_OBJECT
public:
    using BroadcastRun::BroadcastRun;

    // backup: a file that cannot be written is found before the scan.
    std::optional<int> prepare() override;
    NetworkUse networkUse() const override;
    void start() override;

private:
    // Put the devices out; each gives the exit status.
    int printScan(const QList<DeviceReading>& readings) const;
    int saveBackup(const QList<DeviceReading>& readings) const;
    int printDevice() const;

    bool broadcasts() const { return invocation_.command != Command::Read; }
    // read: after the broadcast block-0 read on the device's adapter, the
    // unicast read, unless the pre-read found the address in conflict.
    void readDevice();
    // The broadcast block-0 read on the device's adapter, or on every one
    // for an address outside the machine's networks; then readDevice.
    void findAddress();

    // scan --prometheus: the metrics of the scan, in their file.
    bool saveMetrics(const QList<DeviceReading>& readings) const;

    std::optional<QList<SavedDevice>> site_;  // scan --site
    QElapsedTimer started_;

    std::unique_ptr<DeviceReader> proof_;
    std::unique_ptr<TemporaryAlias> alias_;  // for an address nothing reached
    bool aliasTried_ = false;
    std::unique_ptr<DeviceReader> reader_;
    std::unique_ptr<ProgressLine> progress_;
};

} // namespace korvane
