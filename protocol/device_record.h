#pragma once

#include "block_reply.h"
#include "ipv4.h"
#include "mac.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What one device has told us in block replies. A value is absent until the
// block carrying it has been decoded.
struct DeviceRecord {
    std::optional<Mac> mac{};
    std::optional<std::uint16_t> port{};
    std::optional<bool> dhcp{};
    std::optional<std::uint32_t> mCard{};   // the management card number
    std::optional<Ipv4> addr{};
    std::optional<Ipv4> gateway{};
    std::optional<Ipv4> mask{};
    std::optional<Ipv4> dns{};
    std::optional<std::string> deviceId{};  // as shown: UTF-8, U+FFFD where the bytes are not
    // The device ID's own bytes where they are not valid UTF-8 (an ID stored
    // in another encoding), so that writing it back keeps it.
    std::optional<std::string> deviceIdBytes{};
    std::optional<std::vector<std::uint32_t>> cardList{};

    // The server address arrives in two replies that may come in either
    // order, so the raw halves (each up to its first zero byte) are kept
    // apart and joined only when the address is asked for.
    std::optional<std::string> serverAddrLow{};   // raw bytes of memory 64-79
    std::optional<std::string> serverAddrHigh{};  // raw bytes of memory 80-95

    // Both halves joined in memory order and decoded as UTF-8; absent while
    // the first half has not arrived.
    std::optional<std::string> serverAddr() const;
    // The same halves joined as the device's bytes, not decoded.
    std::optional<std::string> serverAddrBytes() const;
    // The device ID as the device's bytes.
    std::optional<std::string> deviceIdStored() const { return deviceIdBytes ? deviceIdBytes : deviceId; }

    bool operator==(const DeviceRecord&) const = default;
};

// Stores the values that one block reply carries. Offsets 0, 16, 48, 64 and
// 80 set their keys; any other offset is a card block and appends four numbers.
void applyBlockReply(DeviceRecord& record, const BlockReply& reply);

// "00:1A:2B:3C:4D:5E".
std::string formatMac(std::span<const std::uint8_t> sixBytes);
// The management card as devices report it: 8 upper-case hexadecimal digits.
std::string formatHex8(std::uint32_t value);

} // namespace korvane
