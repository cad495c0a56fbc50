/*
 * Builds and recognises the four-byte datagram that asks for one block, with the offset in
 * little-endian order.
 */
#include "read_block_request.h"

#include "byte_order.h"
#include "memory_map.h"

namespace korvane {

ReadBlockRequest encodeReadBlockRequest(std::uint16_t offset)
{
    ReadBlockRequest bytes{kFromProgram, kOpRead, 0, 0};
    writeLe16(bytes, kOffsetFieldAt, offset);
    return bytes;
}

std::optional<std::uint16_t> decodeReadBlockRequest(std::span<const std::uint8_t> datagram)
{
    // The size is tested first, so the header bytes are read only when present.
    if (datagram.size() != kReadRequestSize || datagram[0] != kFromProgram || datagram[1] != kOpRead)
        return std::nullopt;
    return readLe16(datagram, kOffsetFieldAt);
}

} // namespace korvane
