#pragma once

#include "emulated_device.h"
#include "own_link_transport.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QUdpSocket;

namespace korvane::emulator {

class BulkTransport;

// How the devices reach the network.
struct TransportOptions {
    bool bulk = false;   // one wildcard socket for every device
    bool burst = false;  // broadcast replies all at once (bulk only)
    // How long a rebooted device stays off the network.
    std::chrono::milliseconds bootTime{2000};
    // A device that comes back from a reboot at an address no interface has
    // may add it to the interface of its old one: only in a network
    // namespace of the emulator's own.
    bool mayAddAddresses = false;
    // Every device on a link of its own (OwnLinkTransport).
    std::optional<OwnLinkOptions> ownLink;
};

// Puts emulated devices on the network: one socket per device address, and
// one per network broadcast address, since on Linux a socket bound to a
// unicast address never sees broadcasts while one bound to the subnet's
// broadcast address does. Binds to nothing else.
class EmulatorServer : public QObject {
    Q_OBJECT
public:
    explicit EmulatorServer(std::vector<EmulatedDevice> devices, TransportOptions transport = {}, QObject* parent = nullptr);
    ~EmulatorServer() override;

    // Binds every socket; gives the reason when one cannot be bound, in which
    // case nothing stays bound.
    std::optional<QString> start();

    // The devices a console command names: every device for "all", those at
    // an address, or those with a MAC. Empty when none matches.
    std::vector<std::size_t> select(const QString& selector) const;

    void setSilent(std::size_t device, bool silent) { devices_[device].setSilent(silent); }
    void setNeverPauses(std::size_t device, bool never) { devices_[device].setNeverPauses(never); }
    // Boots the device as after a reboot command, without one (its power
    // cycled); nothing while it boots already.
    void powerCycle(std::size_t device);
    // Runs the action once the device has heard count more datagrams (at
    // once after handling the one that makes the count, before its reply).
    void whenHeard(std::size_t device, std::uint64_t count, std::function<void()> action);
    // Each gives the reason when it cannot be done; announce, ask and move
    // need own links.
    std::optional<QString> announce(std::size_t device);
    std::optional<QString> ask(std::size_t device, std::uint32_t target);
    std::optional<QString> setMac(std::size_t device, const MacBytes& mac);
    std::optional<QString> move(std::size_t device, const Ipv4Interface& place);

    // Every device's address, memory and logs.
    QJsonObject dump() const;

    const std::vector<EmulatedDevice>& devices() const { return devices_; }

private:
    struct BroadcastListener {
        std::uint32_t broadcast = 0;
        QUdpSocket* socket = nullptr;
    };

    // From the socket of an address (unicast) or of a network's broadcast address.
    void readPending(QUdpSocket* socket, std::optional<std::uint32_t> address, std::uint32_t broadcast);
    void deliver(std::size_t device, std::span<const std::uint8_t> datagram, std::uint32_t sender, Delivery delivery);
    void send(std::size_t device, const PlannedReply& reply, std::uint32_t sender, Delivery delivery);
    void stop();
    // A socket at the address (unless one is there already) and a listener
    // on its network's broadcast address; gives the reason when one cannot
    // be bound.
    std::optional<QString> bindAddress(const Ipv4Interface& place);
    // Closes the address's socket once no device on the network is there.
    void releaseAddress(std::uint32_t address);
    void reboot(std::size_t device);
    void fireTriggers(std::size_t device);
    // A gratuitous ARP from a device back from its boot, if it sends one.
    void announceBack(std::size_t device);
    void finishBoot(std::size_t device);
    void takePlace(std::size_t device, const Ipv4Interface& place);
    void addAddressThenTake(std::size_t device, const Ipv4Interface& place);
    void goOffNetwork(std::size_t device, const QString& why);
    // The units plugged in one after another: all but the first at each
    // address wait unplugged; plugNext() plugs in the one after device.
    std::optional<QString> unplugLaterUnits();
    void plugNext(std::size_t device);

    std::vector<EmulatedDevice> devices_;
    TransportOptions transport_;
    std::unique_ptr<BulkTransport> bulk_;
    std::unique_ptr<OwnLinkTransport> ownLink_;
    std::map<std::uint32_t, QUdpSocket*> addressSockets_;  // devices sharing an address share one
    std::vector<BroadcastListener> broadcastListeners_;
    struct Trigger {
        std::size_t device = 0;
        std::uint64_t heard = 0;  // the device's count that fires it
        std::function<void()> action;
    };
    std::vector<Trigger> triggers_;
    std::vector<bool> unplugged_;  // per device: waiting to be plugged in (--plug-in-turn)
    std::uint64_t sent_ = 0;
};

} // namespace korvane::emulator
