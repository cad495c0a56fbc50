#pragma once

#include "emulated_device.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace korvane::emulator {

using MacBytes = std::array<std::uint8_t, 6>;

struct OwnLinkOptions {
    // The interface the devices' links hang from, as ports of one switch.
    std::string parent;
    // Addresses every device knows the MAC of from the start (a permanent
    // neighbour entry on its link), so that it never asks for them by ARP.
    std::vector<std::pair<std::uint32_t, MacBytes>> neighbours;

    bool operator==(const OwnLinkOptions&) const = default;
};

// Gives every emulated device a link of its own (a macvlan on the parent, one
// switch), so the asker's ARP decides who hears a unicast (docs/emulator.md).
// Needs root in a network namespace of the emulator's own; the links are
// removed when the transport ends.
class OwnLinkTransport : public QObject {
    Q_OBJECT
public:
    // device, datagram, sender's address, how it came
    using Receiver = std::function<void(std::size_t, std::span<const std::uint8_t>, std::uint32_t, Delivery)>;

    // devices must outlive the transport.
    OwnLinkTransport(std::vector<EmulatedDevice>& devices, OwnLinkOptions options, Receiver receiver, QObject* parent = nullptr);
    ~OwnLinkTransport() override;

    // Makes the links, their addresses and the sockets; gives the reason
    // when one cannot be made, in which case none is left.
    std::optional<QString> start(std::uint16_t port);

    // The device's link now holds this place instead of its old address
    // (unless another device on the link still has that one).
    std::optional<QString> move(std::size_t device, const Ipv4Interface& place);
    // The device's link now has this Ethernet address.
    std::optional<QString> setMac(std::size_t device, const MacBytes& mac);
    // A gratuitous ARP (a request for its own address) from the device.
    std::optional<QString> announce(std::size_t device);
    // An ARP request for target from the device, as it sends before a reply.
    std::optional<QString> ask(std::size_t device, std::uint32_t target);
    // Sends a reply from the device; false when the system refused it.
    bool send(std::size_t device, std::span<const std::uint8_t> datagram, std::uint32_t destination, ReplyPath path);
    // The device stops hearing its address (it came back with none).
    void release(std::size_t device);
    // The device's link up (plugged into the switch) or down.
    std::optional<QString> setPlugged(std::size_t device, bool plugged);
    // The device's link forgets the neighbours it learnt, as a device's
    // ARP cache is lost when it reboots.
    std::optional<QString> forgetNeighbours(std::size_t device);

    QString linkName(std::size_t device) const;

private:
    struct Link {
        std::string name;
        int index = 0;
        int packetSocket = -1;
        QSocketNotifier* notifier = nullptr;
    };
    struct AddressSocket {
        int socket = -1;
        QSocketNotifier* notifier = nullptr;
    };

    std::optional<QString> bindAddress(std::size_t link, std::uint32_t address);
    void closeAddress(std::size_t link, std::uint32_t address);
    void readUnicast(std::size_t link, std::uint32_t address);
    void readBroadcast(std::size_t link);
    std::optional<QString> sendArp(std::size_t device, std::uint32_t target);
    void stop();

    std::vector<EmulatedDevice>& devices_;
    OwnLinkOptions options_;
    Receiver receiver_;
    std::uint16_t port_ = 0;
    std::vector<Link> links_;
    std::vector<std::size_t> linkOf_;  // per device
    std::map<std::pair<std::size_t, std::uint32_t>, AddressSocket> sockets_;  // link, address
};

// Runs "ip -batch -" with these lines; gives its error output when it fails.
std::optional<QString> runIpBatch(const QStringList& lines);

} // namespace korvane::emulator
