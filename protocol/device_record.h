#pragma once

#include "block_reply.h"
#include "ipv4.h"
#include "mac.h"
#include "settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What one device has told us in block replies. A value is absent until the
// block carrying it has been decoded.
struct DeviceRecord {
    std::optional<Mac> mac{};
    Settings settings{};
    std::optional<std::vector<std::uint32_t>> cardList{};

    // The server address arrives in two replies that may come in either
    // order, so the raw halves (each up to its first zero byte) are kept
    // apart; settings.serverAddr is their join in memory order once the
    // first half has come.
    std::optional<std::string> serverAddrLow{};   // raw bytes of memory 64-79
    std::optional<std::string> serverAddrHigh{};  // raw bytes of memory 80-95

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
