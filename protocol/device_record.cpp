#include "device_record.h"

#include "byte_bridge.h"
#include "byte_order.h"
#include "hex.h"
#include "ipv4.h"
#include "memory_map.h"
#include "parameter_layout.h"
#include "utf8_text.h"

#include <algorithm>

namespace korvane {

std::string formatMac(std::span<const std::uint8_t> sixBytes)
{
    return Mac::fromBytes(sixBytes.first<kMacSize>()).toString();
}

std::string formatHex8(std::uint32_t value)
{
    return hexEncode32(value);
}

void applyBlockReply(DeviceRecord& record, const BlockReply& reply)
{
    const std::span<const std::uint8_t, kBlockSize> data = reply.data;
    if (std::find(kLayoutBlocks.begin(), kLayoutBlocks.end(), reply.offset) != kLayoutBlocks.end()) {
        decodeParameterBlock(record, reply.offset, data);
        return;
    }
    // Only the card blocks a read asks for, and no more cards than a
    // device holds: a forged reply at another offset, or the same block
    // sent again and again, would grow the record without end.
    if (reply.offset < kCardListOffset || reply.offset + kBlockSize > kMemorySize || reply.offset % kBlockSize != 0)
        return;
    if (record.cardList && record.cardList->size() + kBlockSize / kCardSize > kCardListEntries)
        return;
    auto& cards = record.cardList ? *record.cardList : record.cardList.emplace();
    // A read brings the whole list block by block: room for it at once,
    // rather than growing through five sizes for every device.
    if (cards.empty())
        cards.reserve(kCardListEntries);
    for (std::size_t at = 0; at < kBlockSize; at += kCardSize)
        cards.push_back(readLe32(data, at));
}

} // namespace korvane
