/*
 * Gathers block replies into slots numbered by read-sequence position and decodes them into a
 * record on demand, with heard_ telling filled slots from untouched ones.
 */
#include "device_blocks.h"

#include <algorithm>

namespace korvane {

std::optional<std::size_t> readBlockIndex(std::uint16_t offset)
{
    const auto* found = std::find(kReadSequenceOffsets.begin(), kReadSequenceOffsets.end(), offset);
    if (found == kReadSequenceOffsets.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - kReadSequenceOffsets.begin());
}

void DeviceBlocks::store(const BlockReply& reply)
{
    const auto index = readBlockIndex(reply.offset);
    if (!index)
        return;
    data_[*index] = reply.data;
    heard_.set(*index);
}

bool DeviceBlocks::has(std::uint16_t offset) const
{
    const auto index = readBlockIndex(offset);
    return index && heard_.test(*index);
}

bool DeviceBlocks::hasAll(std::span<const std::uint16_t> offsets) const
{
    // True for an empty list; an offset outside the read sequence never counts as heard and makes
    // the result false.
    return std::all_of(offsets.begin(), offsets.end(), [this](std::uint16_t offset) { return has(offset); });
}

DeviceRecord DeviceBlocks::record() const
{
    DeviceRecord record;
    // Unheard slots still hold zeros, which would be decoded as if the device had sent them.
    for (std::size_t i = 0; i < kReadBlockCount; ++i)
        if (heard_.test(i))
            applyBlockReply(record, BlockReply{kReadSequenceOffsets[i], data_[i]});
    return record;
}

} // namespace korvane
