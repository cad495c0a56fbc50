#pragma once

#include "cli/command_line.h"
#include "platform/device_link.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace korvane {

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

    // Where the run will send by unicast (a route to each must exist) and
    // whether it broadcasts to every network the machine is on.
    virtual QStringList unicastDestinations() const { return {}; }
    virtual bool broadcastsEverywhere() const { return false; }
    // Whether the run's broadcast pre-read finds an address outside every
    // network of the machine first, and checks its route itself after.
    virtual bool provesOutsideAddresses() const { return false; }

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

} // namespace korvane
