#pragma once

#include "cli/command_run.h"

namespace korvane {

// korvane reboot: one reboot command to each device named.
class RebootCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    QStringList unicastDestinations() const override { return invocation_.addresses; }
    void start() override;
};

} // namespace korvane
