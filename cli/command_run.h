#pragma once

#include "cli/command_line.h"
#include "platform/device_link.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace korvane {

// Where a run sends, checked before it starts.
struct NetworkUse {
    QStringList unicast;      // each needs a route from this machine
    bool everywhere = false;  // broadcasts on every network the machine is on
    // Its broadcast pre-read finds an address outside every network of the
    // machine first, and checks that address's route itself after.
    bool provesOutside = false;
};

// One run of a command. The program first lets it check its input
// (prepare), then binds the port and makes sure its datagrams can leave, and
// only then starts it; it ends by emitting done with the exit status.
class CommandRun : public QObject {
    Q_OBJECT
public:
    CommandRun(const Invocation& invocation, DeviceLink& link, QObject* parent = nullptr);

    // Files and values checked before anything is sent; an exit status
    // stops the run there.
    virtual std::optional<int> prepare() { return std::nullopt; }

    virtual NetworkUse networkUse() const { return {}; }

    virtual void start() = 0;

    // Ctrl-C. Nothing is half-written yet in most commands, so the default
    // ends the run at once; writing commands finish the devices they began.
    virtual void interrupt();

signals:
    void done(int status);

protected:
    const Invocation& invocation_;
    DeviceLink& link_;
};

// A run that broadcasts to the addresses of --broadcast, or on every network
// when none is given, and sends nothing by unicast.
class BroadcastRun : public CommandRun {
public:
    using CommandRun::CommandRun;

    NetworkUse networkUse() const override;
};

} // namespace korvane
