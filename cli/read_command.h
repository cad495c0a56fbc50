#pragma once

#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/device_reader.h"

#include <memory>

namespace korvane {

// korvane read: the read of one device by unicast, so across routers too.
class ReadCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    QStringList unicastDestinations() const override { return invocation_.addresses; }
    void start() override;

private:
    std::unique_ptr<DeviceReader> reader_;
    std::unique_ptr<ProgressLine> progress_;
};

} // namespace korvane
