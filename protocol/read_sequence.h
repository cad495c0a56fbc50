#pragma once

#include "memory_map.h"
#include "parameter_layout.h"
#include "read_block_request.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace korvane {

// The blocks that hold parameters, in the order a read asks for them.
inline constexpr const auto& kParameterBlockOffsets = kLayoutBlocks;

// The blocks a read asks for, in order: the parameters first, then the card list.
inline constexpr std::array<std::uint16_t, kParameterBlockOffsets.size() + kCardBlockCount> kReadSequenceOffsets = [] {
    std::array<std::uint16_t, kParameterBlockOffsets.size() + kCardBlockCount> offsets{};
    std::size_t at = 0;
    for (const std::uint16_t offset : kParameterBlockOffsets)
        offsets[at++] = offset;
    for (std::size_t i = 0; i < kCardBlockCount; ++i)
        offsets[at++] = static_cast<std::uint16_t>(kCardListOffset + kBlockSize * i);
    return offsets;
}();

// Pause between two read requests, so that replies are taken in between.
inline constexpr std::chrono::milliseconds kReadInterval{40};

// One read request per offset above.
std::array<ReadBlockRequest, kReadSequenceOffsets.size()> readSequence();

} // namespace korvane
