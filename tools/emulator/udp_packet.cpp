#include "udp_packet.h"

namespace korvane::emulator {

namespace {

constexpr std::uint8_t kUdp = 17;
constexpr std::size_t kUdpHeaderSize = 8;

std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t{read16(bytes, at)} << 16 | read16(bytes, at + 2);
}

} // namespace

std::optional<UdpPacket> parseUdpPacket(std::span<const std::uint8_t> packet)
{
    if (packet.size() < 20 || packet[0] >> 4 != 4)
        return std::nullopt;
    const std::size_t headerSize = std::size_t{packet[0] & 0x0Fu} * 4;
    const std::size_t totalSize = read16(packet, 2);
    // More fragments, or a fragment offset: not a whole datagram.
    const bool fragment = (read16(packet, 6) & 0x3FFFu) != 0;
    if (headerSize < 20 || totalSize < headerSize + kUdpHeaderSize || totalSize > packet.size() || fragment || packet[9] != kUdp)
        return std::nullopt;
    const auto udp = packet.subspan(headerSize, totalSize - headerSize);
    const std::size_t udpSize = read16(udp, 4);
    if (udpSize < kUdpHeaderSize || udpSize > udp.size())
        return std::nullopt;
    return UdpPacket{read32(packet, 12), read32(packet, 16), read16(udp, 0), read16(udp, 2), udp.subspan(kUdpHeaderSize, udpSize - kUdpHeaderSize)};
}

} // namespace korvane::emulator
