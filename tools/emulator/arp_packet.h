#pragma once

#include <array>
#include <cstdint>

namespace korvane::emulator {

enum class ArpOperation : std::uint16_t { Request = 1, Reply = 2 };

inline constexpr std::size_t kArpPacketSize = 28;

// An Ethernet/IPv4 ARP packet (RFC 826), without the Ethernet header, as a
// packet socket sends it; addresses in host byte order. A gratuitous ARP is
// a request whose sender and target address are both the device's own.
std::array<std::uint8_t, kArpPacketSize> encodeArpPacket(ArpOperation operation,
                                                         const std::array<std::uint8_t, 6>& senderMac, std::uint32_t senderAddress,
                                                         const std::array<std::uint8_t, 6>& targetMac, std::uint32_t targetAddress);

} // namespace korvane::emulator
