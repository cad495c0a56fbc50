#include "device_record.h"

#include "byte_order.h"
#include "memory_map.h"
#include "utf8_text.h"

namespace korvane {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHexByte(std::string& out, std::uint8_t byte)
{
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

std::string rawText(std::span<const std::uint8_t> bytes)
{
    const auto text = untilZero(bytes);
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

} // namespace

std::string formatMac(std::span<const std::uint8_t> sixBytes)
{
    std::string out;
    out.reserve(17);
    for (std::size_t i = 0; i < sixBytes.size(); ++i) {
        if (i != 0)
            out += ':';
        appendHexByte(out, sixBytes[i]);
    }
    return out;
}

std::string formatDotted(std::span<const std::uint8_t> fourBytes)
{
    std::string out;
    out.reserve(15);
    for (std::size_t i = 0; i < fourBytes.size(); ++i) {
        if (i != 0)
            out += '.';
        out += std::to_string(fourBytes[i]);
    }
    return out;
}

std::string formatHex8(std::uint32_t value)
{
    std::string out;
    out.reserve(8);
    for (int shift = 24; shift >= 0; shift -= 8)
        appendHexByte(out, static_cast<std::uint8_t>((value >> shift) & 0xFFu));
    return out;
}

std::optional<std::string> DeviceRecord::serverAddr() const
{
    if (!serverAddrLow)
        return std::nullopt;
    const std::string joined = *serverAddrLow + serverAddrHigh.value_or(std::string{});
    return decodeUtf8Lossy(std::span(reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size()));
}

void applyBlockReply(DeviceRecord& record, const BlockReply& reply)
{
    const std::span<const std::uint8_t> data = reply.data;
    switch (reply.offset) {
    case 0:
        record.mac = formatMac(data.subspan(kMacOffset, kMacSize));
        record.port = readLe16(data, kPortOffset);
        record.dhcp = data[kDhcpOffset] != 0;
        record.mCard = formatHex8(readLe32(data, kCardOffset));
        return;
    case 16:
        record.addr = formatDotted(data.subspan(0, 4));
        record.gateway = formatDotted(data.subspan(4, 4));
        record.mask = formatDotted(data.subspan(8, 4));
        record.dns = formatDotted(data.subspan(12, 4));
        return;
    case 48:
        record.deviceId = decodeUtf8Lossy(untilZero(data.first(kDeviceIdReadSize)));
        return;
    case 64:
        record.serverAddrLow = rawText(data);
        return;
    case 80:
        record.serverAddrHigh = rawText(data);
        return;
    default: {
        auto& cards = record.cardList ? *record.cardList : record.cardList.emplace();
        for (std::size_t at = 0; at < kBlockSize; at += 4)
            cards.push_back(readLe32(data, at));
        return;
    }
    }
}

} // namespace korvane
