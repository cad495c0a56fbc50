#pragma once

#include "read_block_request.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace korvane {

// The blocks a read asks for, in order: the parameters first, then the card list.
inline constexpr std::array<std::uint16_t, 37> kReadSequenceOffsets = [] {
    std::array<std::uint16_t, 37> offsets{0, 16, 48, 64, 80};
    for (std::size_t i = 0; i < 32; ++i)
        offsets[5 + i] = static_cast<std::uint16_t>(256 + 16 * i);
    return offsets;
}();

// Pause between two read requests, so that replies are taken in between.
inline constexpr std::chrono::milliseconds kReadInterval{40};

// The 37 read requests, one per offset above.
std::array<ReadBlockRequest, kReadSequenceOffsets.size()> readSequence();

} // namespace korvane
