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

// korvane dhcp-on: "DHCP ON" broadcast to every device on the network.
class DhcpOnCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    // Without --yes nothing is sent: one datagram changes every device.
    std::optional<int> prepare() override;
    QStringList unicastDestinations() const override { return invocation_.broadcasts; }
    bool broadcastsEverywhere() const override { return invocation_.broadcasts.isEmpty(); }
    void start() override;
};

} // namespace korvane
