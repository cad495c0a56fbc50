/*
 * Converts between raw datagrams and block replies, with the offset in little-endian order and the
 * data bytes copied unchanged.
 */
#include "block_reply.h"

#include "byte_order.h"

#include <algorithm>

namespace korvane {

ParsedReply parseBlockReply(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < 2 || datagram[0] != kFromDevice || datagram[1] != kOpRead)
        return NotAReply{};
    // Tested after the header bytes, so a short datagram of another kind is NotAReply; the
    // fixed-position reads below need the full size.
    if (datagram.size() < kBlockReplySize)
        return TruncatedReply{};
    BlockReply reply;
    reply.offset = readLe16(datagram, kOffsetFieldAt);
    std::copy_n(datagram.begin() + kBlockReplyHeaderSize, kBlockSize, reply.data.begin());
    return reply;
}

std::array<std::uint8_t, kBlockReplySize> encodeBlockReply(std::uint16_t offset, std::span<const std::uint8_t, kBlockSize> data)
{
    std::array<std::uint8_t, kBlockReplySize> bytes{kFromDevice, kOpRead, 0, 0};
    writeLe16(bytes, kOffsetFieldAt, offset);
    std::copy(data.begin(), data.end(), bytes.begin() + kBlockReplyHeaderSize);
    return bytes;
}

} // namespace korvane
