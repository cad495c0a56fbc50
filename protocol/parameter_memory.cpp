/*
 * Emulates a device's memory: reads copy a block out, writes copy datagram data in, both only
 * after a bounds check.
 */
#include "parameter_memory.h"

#include "write_block_request.h"

#include <algorithm>

namespace korvane {

std::optional<BlockReply> ParameterMemory::readBlock(std::uint16_t offset) const
{
    // Offsets need not be multiples of 16; the last one accepted is 752, as 752 + 16 = 768.
    if (std::size_t{offset} + kBlockSize > kMemorySize)
        return std::nullopt;
    BlockReply reply;
    reply.offset = offset;
    std::copy_n(bytes_.begin() + offset, kBlockSize, reply.data.begin());
    return reply;
}

bool ParameterMemory::applyWrite(std::span<const std::uint8_t> datagram)
{
    const auto write = decodeWriteBlockRequest(datagram);
    if (!write || std::size_t{write->offset} + write->data.size() > kMemorySize)
        return false;
    std::copy(write->data.begin(), write->data.end(), bytes_.begin() + write->offset);
    return true;
}

} // namespace korvane
