#include "address_identity.h"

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
        if (!heard_.test(index)) {
            blocks_[index] = reply.data;
            heard_.set(index);
        } else if (blocks_[index] != reply.data) {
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
