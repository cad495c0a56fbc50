/*
 * Puts a write request together and takes it apart again, with the same header constants both ways
 * so that the two directions agree. The DHCP request is an ordinary one-byte write made by the
 * general encoder.
 */
#include "write_block_request.h"

#include "byte_order.h"
#include "memory_map.h"

#include <algorithm>
#include <array>

namespace korvane {

std::vector<std::uint8_t> encodeWriteBlockRequest(std::uint16_t offset, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> bytes(kWriteHeaderSize + data.size(), 0);
    bytes[0] = kFromProgram;
    bytes[1] = kOpWrite;
    writeLe16(bytes, kOffsetFieldAt, offset);
    std::copy(data.begin(), data.end(), bytes.begin() + kWriteHeaderSize);
    return bytes;
}

std::vector<std::uint8_t> encodeDhcpOnRequest()
{
    constexpr std::array<std::uint8_t, 1> on{1};
    return encodeWriteBlockRequest(static_cast<std::uint16_t>(kDhcpOffset), on);
}

std::optional<WriteBlock> decodeWriteBlockRequest(std::span<const std::uint8_t> datagram)
{
    // The size is tested first, so the header bytes exist when they are compared.
    if (datagram.size() <= kWriteHeaderSize || datagram[0] != kFromProgram || datagram[1] != kOpWrite)
        return std::nullopt;
    return WriteBlock{readLe16(datagram, kOffsetFieldAt), datagram.subspan(kWriteHeaderSize)};
}

} // namespace korvane
