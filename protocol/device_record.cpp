#include "device_record.h"

#include "byte_bridge.h"
#include "byte_order.h"
#include "hex.h"
#include "ipv4.h"
#include "memory_map.h"
#include "utf8_text.h"

namespace korvane {

namespace {

std::string rawText(std::span<const std::uint8_t> bytes)
{
    return std::string(asChars(untilZero(bytes)));
}

// The address stored at offset of the memory, within a block that starts at
// blockOffset.
Ipv4 addressAt(std::span<const std::uint8_t> block, std::size_t blockOffset, std::size_t offset)
{
    return Ipv4::fromBytes(block.subspan(offset - blockOffset).first<kIpv4Size>());
}

} // namespace

std::string formatMac(std::span<const std::uint8_t> sixBytes)
{
    return Mac::fromBytes(sixBytes.first<kMacSize>()).toString();
}

std::string formatHex8(std::uint32_t value)
{
    return hexEncode32(value);
}

std::optional<std::string> DeviceRecord::serverAddr() const
{
    if (!serverAddrLow)
        return std::nullopt;
    const std::string joined = *serverAddrLow + serverAddrHigh.value_or(std::string{});
    return decodeUtf8Lossy(asBytes(joined));
}

std::optional<std::string> DeviceRecord::serverAddrBytes() const
{
    if (!serverAddrLow)
        return std::nullopt;
    return *serverAddrLow + serverAddrHigh.value_or(std::string{});
}

void applyBlockReply(DeviceRecord& record, const BlockReply& reply)
{
    const std::span<const std::uint8_t> data = reply.data;
    switch (reply.offset) {
    case kSettingsOffset:
        record.mac = Mac::fromBytes(data.subspan(kMacOffset - kSettingsOffset).first<kMacSize>());
        record.port = readLe16(data, kPortOffset - kSettingsOffset);
        record.dhcp = data[kDhcpOffset - kSettingsOffset] != 0;
        record.mCard = readLe32(data, kCardOffset - kSettingsOffset);
        return;
    case kAddressesOffset:
        record.addr = addressAt(data, kAddressesOffset, kIpOffset);
        record.gateway = addressAt(data, kAddressesOffset, kGatewayOffset);
        record.mask = addressAt(data, kAddressesOffset, kMaskOffset);
        record.dns = addressAt(data, kAddressesOffset, kDnsOffset);
        return;
    case kDeviceIdOffset: {
        const auto bytes = untilZero(data.first(kDeviceIdReadSize));
        record.deviceId = decodeUtf8Lossy(bytes);
        record.deviceIdBytes.reset();
        if (!isUtf8(asChars(bytes)))
            record.deviceIdBytes = std::string(asChars(bytes));
        return;
    }
    case kServerAddrOffset:
        record.serverAddrLow = rawText(data);
        return;
    case kServerAddrHighOffset:
        record.serverAddrHigh = rawText(data);
        return;
    default: {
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
        return;
    }
    }
}

} // namespace korvane
