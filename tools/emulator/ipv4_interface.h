#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane::emulator {

// One emulated device's place on the network: its address and the length of
// its network prefix, which fixes the broadcast address it listens on.
struct Ipv4Interface {
    std::uint32_t address = 0;  // host byte order
    int prefix = 24;

    std::uint32_t netmask() const;
    std::uint32_t network() const { return address & netmask(); }
    std::uint32_t broadcast() const { return network() | ~netmask(); }

    bool operator==(const Ipv4Interface&) const = default;
};

// The shared dotted-address rules (protocol/ipv4.h), with the address as a
// number in host byte order, as the emulator computes networks with it.
std::optional<std::uint32_t> parseIpv4(std::string_view text);
std::string formatIpv4(std::uint32_t address);

bool isLoopback(std::uint32_t address);

// "a.b.c.d" or "a.b.c.d/prefix" (prefix 8 to 30, default 24). Gives the
// reason when the text is no address a device could have: unspecified,
// multicast, reserved, or the network or broadcast address of its own prefix.
std::variant<Ipv4Interface, std::string> parseDeviceInterface(std::string_view text);

} // namespace korvane::emulator
