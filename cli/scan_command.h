#pragma once

#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/device_reader.h"

#include <memory>

namespace korvane {

// korvane scan: a broadcast read of every device, printed in reply order.
class ScanCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    QStringList unicastDestinations() const override { return invocation_.broadcasts; }
    bool broadcastsEverywhere() const override { return invocation_.broadcasts.isEmpty(); }
    void start() override;

protected:
    // Puts the devices out; gives the exit status.
    virtual int deliver(const QList<DeviceReading>& readings);

private:
    std::unique_ptr<DeviceReader> reader_;
    std::unique_ptr<ProgressLine> progress_;
};

} // namespace korvane
