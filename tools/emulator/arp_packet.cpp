/*
 * Lays out an ARP packet at fixed offsets in a 28-byte array, with multi-byte numbers high byte
 * first whatever the host's byte order.
 */
#include "arp_packet.h"

#include <algorithm>

namespace korvane::emulator {

namespace {

constexpr std::uint16_t kEthernet = 1;
constexpr std::uint16_t kIpv4 = 0x0800;

// The offset must be 26 at most, so that both bytes fall inside the packet.
void put16(std::array<std::uint8_t, kArpPacketSize>& packet, std::size_t at, std::uint16_t value)
{
    packet[at] = static_cast<std::uint8_t>(value >> 8);
    packet[at + 1] = static_cast<std::uint8_t>(value);
}

void put32(std::array<std::uint8_t, kArpPacketSize>& packet, std::size_t at, std::uint32_t value)
{
    put16(packet, at, static_cast<std::uint16_t>(value >> 16));
    put16(packet, at + 2, static_cast<std::uint16_t>(value));
}

} // namespace

std::array<std::uint8_t, kArpPacketSize> encodeArpPacket(ArpOperation operation,
                                                         const std::array<std::uint8_t, 6>& senderMac, std::uint32_t senderAddress,
                                                         const std::array<std::uint8_t, 6>& targetMac, std::uint32_t targetAddress)
{
    std::array<std::uint8_t, kArpPacketSize> packet{};
    put16(packet, 0, kEthernet);
    put16(packet, 2, kIpv4);
    packet[4] = 6;  // hardware address length
    packet[5] = 4;  // protocol address length
    put16(packet, 6, static_cast<std::uint16_t>(operation));
    // Six bytes of MAC and four of address follow for each side: 8 to 17 for the sender, 18 to 27
    // for the target, which ends the packet exactly.
    std::copy(senderMac.begin(), senderMac.end(), packet.begin() + 8);
    put32(packet, 14, senderAddress);
    std::copy(targetMac.begin(), targetMac.end(), packet.begin() + 18);
    put32(packet, 24, targetAddress);
    return packet;
}

} // namespace korvane::emulator
