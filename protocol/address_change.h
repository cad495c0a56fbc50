#pragma once

#include "ipv4.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The checks before a device is given a new address. A device takes its new
// IP address, mask and gateway only at its next boot, and then answers from
// there or not at all: a wrong value is found out only when the device has
// gone, and the way back is often a factory reset. So each check runs before
// anything is sent.
namespace korvane {

// An IPv4 network: an address and its mask.
struct Ipv4Network {
    Ipv4 address;
    Ipv4 mask;

    bool contains(Ipv4 other) const { return (other.toNumber() & mask.toNumber()) == (address.toNumber() & mask.toNumber()); }

    bool operator==(const Ipv4Network&) const = default;
};

// The length of a mask whose ones all come first (0 to 32), or nothing for a
// mask with a hole, as 255.0.255.0.
std::optional<int> maskPrefix(Ipv4 mask);

// Whether a datagram to destination may have reached source as the directed
// broadcast of a network holding both: some prefix of 8 to 30 bits they
// share, with every host bit of destination set. Never when they are equal.
bool mayBroadcastTo(Ipv4 destination, Ipv4 source);

// What is wrong with a device's next network settings, in the order of the
// checks.
enum class AddressProblem : std::uint8_t {
    MaskNotContiguous,  // the mask has a hole, or is 0.0.0.0: no network
    NetworkAddress,     // the IP is the network address of its mask (/31 and /32 included)
    BroadcastAddress,   // the IP is the broadcast address of its mask
    GatewayOutside,     // a gateway other than 0.0.0.0 outside the IP's network
    Taken,              // another device answers from the IP
    Unreachable,        // no network of this machine holds the IP and no route reaches it
};

struct AddressPlan {
    Ipv4 ip;
    Ipv4 mask;
    Ipv4 gateway;
};

// The IP, mask and gateway on their own. Nothing when they make a network a
// device can live in.
std::optional<AddressProblem> checkAddressPlan(const AddressPlan& plan);

// Where this machine stands towards the new IP; found by the caller.
struct AddressSurroundings {
    bool takenByAnother = false;  // a device other than the one changed answers from it
    std::span<const Ipv4Network> localNetworks;  // the networks of this machine's adapters
    bool routeFound = false;  // a route of this machine other than those networks reaches it
};

// Whether one of these networks holds the IP. A device that answers from an
// address none holds lies in another subnet: it is reached only by sending
// out of the adapter it answered on.
bool onLocalNetwork(Ipv4 ip, std::span<const Ipv4Network> networks);

// Whether a datagram that arrived with this time to live came straight from
// its sender, through no router: systems start it at 32, 64, 128 or 255 and
// every router takes one off. An unknown one (negative) counts as routed.
bool arrivedUnrouted(int ttl);

// Addresses this machine may take for a while in the network of a device it
// cannot otherwise reach (prefix bits of the device's address), from the top
// down, at most most of them: never the network's or broadcast address, the
// device's own or a taken one. None for a prefix outside 8 to 30.
std::vector<Ipv4> aliasCandidates(Ipv4 device, int prefix, std::span<const Ipv4> taken, std::size_t most);

// Whether this machine reaches the IP: one of its networks holds it, or a
// route does.
bool isReachable(Ipv4 ip, const AddressSurroundings& around);

// All checks of a new address, the first failing one decides. With force,
// an IP this machine cannot reach passes (the device is meant for another
// network).
std::optional<AddressProblem> checkNewAddress(const AddressPlan& plan, const AddressSurroundings& around, bool force);

} // namespace korvane
