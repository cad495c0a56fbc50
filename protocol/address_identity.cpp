#include "address_identity.h"

#include "byte_order.h"
#include "device_record.h"
#include "memory_map.h"

#include <algorithm>

namespace korvane {

std::size_t readSequenceIndex(std::uint16_t offset)
{
    if (offset >= kCardListOffset) {
        const std::size_t card = offset - kCardListOffset;
        if (card % kBlockSize == 0 && card / kBlockSize < kCardBlockCount)
            return kParameterBlockOffsets.size() + card / kBlockSize;
        return kReadSequenceOffsets.size();
    }
    for (std::size_t i = 0; i < kParameterBlockOffsets.size(); ++i)
        if (kParameterBlockOffsets[i] == offset)
            return i;
    return kReadSequenceOffsets.size();
}

std::uint64_t AddressIdentity::blockHash(const BlockData& data)
{
    const auto half = [&data](std::size_t at) {
        return std::uint64_t(readLe32(data, at)) | std::uint64_t(readLe32(data, at + 4)) << 32;
    };
    // SplitMix64's finaliser (one-to-one) on the first half, the second laid over
    // it: blocks equal in either half never collide, others as rarely as random.
    std::uint64_t mixed = half(0);
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    mixed ^= mixed >> 31;
    return mixed ^ half(8);
}

bool AddressIdentity::take(const BlockReply& reply)
{
    const bool before = conflict_;
    if (reply.offset == kSettingsOffset) {
        std::string mac = formatMac(std::span(reply.data).first(kMacSize));
        if (std::find(macs_.begin(), macs_.end(), mac) == macs_.end())
            macs_.push_back(std::move(mac));
        if (macs_.size() > 1)
            conflict_ = true;
    }
    const std::size_t index = readSequenceIndex(reply.offset);
    if (compareBlocks_ && index < kBlocks) {
        const std::uint64_t hash = blockHash(reply.data);
        if (!heard_.test(index)) {
            blocks_[index] = hash;
            heard_.set(index);
        } else if (blocks_[index] != hash) {
            conflict_ = true;
        }
    }
    return conflict_ && !before;
}

void AddressIdentity::expectNewValues()
{
    compareBlocks_ = false;
}

} // namespace korvane
