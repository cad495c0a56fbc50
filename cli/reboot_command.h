#pragma once

#include "cli/command_run.h"
#include "cli/device_reader.h"

#include <memory>

namespace korvane {

// korvane reboot: one reboot command to each device named. Block 0 of each
// is read first: an address that more than one device answers from gets
// nothing, since the command would reach whichever one the network picks.
class RebootCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    QStringList unicastDestinations() const override { return invocation_.addresses; }
    void start() override;

private:
    void sendReboots();

    std::unique_ptr<DeviceReader> reader_;
};

} // namespace korvane
