#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace korvane::emulator {

// The parts of one IPv4 packet carrying a UDP datagram that a device needs.
struct UdpPacket {
    std::uint32_t source = 0;       // host byte order
    std::uint32_t destination = 0;  // host byte order
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    std::span<const std::uint8_t> payload;  // points into the packet
};

// An IPv4 packet as a packet socket gives it (from the IP header on).
// Nothing for anything but a whole, unfragmented UDP datagram whose lengths
// agree with the bytes there are.
std::optional<UdpPacket> parseUdpPacket(std::span<const std::uint8_t> packet);

} // namespace korvane::emulator
