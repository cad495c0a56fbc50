#pragma once

#include "memory_map.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace korvane {

using ReadBlockRequest = std::array<std::uint8_t, kReadRequestSize>;

// 01 0A followed by the block offset.
ReadBlockRequest encodeReadBlockRequest(std::uint16_t offset);

// The block offset of a read request, or nothing when the datagram is not
// exactly a read request (wrong header or size).
std::optional<std::uint16_t> decodeReadBlockRequest(std::span<const std::uint8_t> datagram);

} // namespace korvane
