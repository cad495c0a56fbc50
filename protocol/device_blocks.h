#pragma once

#include "protocol/block_reply.h"
#include "protocol/device_record.h"
#include "protocol/read_sequence.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>

namespace korvane {

inline constexpr std::size_t kReadBlockCount = kReadSequenceOffsets.size();

// Position of a block in the read sequence, or nothing for a block a read
// never asks for.
std::optional<std::size_t> readBlockIndex(std::uint16_t offset);

// The blocks one device sent, each kept once (the last copy that came), so
// that a block heard twice (from a broadcast on two networks, or a request
// asked again) counts once.
class DeviceBlocks {
public:
    void store(const BlockReply& reply);

    bool has(std::uint16_t offset) const;
    bool hasAll(std::span<const std::uint16_t> offsets) const;
    std::size_t heardCount() const { return heard_.count(); }
    bool complete() const { return heard_.all(); }

    // The record of the blocks heard, decoded in memory order: the server
    // address halves join the right way round whatever order they came in,
    // and the card list is in memory order.
    DeviceRecord record() const;

private:
    std::array<BlockData, kReadBlockCount> data_{};
    std::bitset<kReadBlockCount> heard_;
};

} // namespace korvane
