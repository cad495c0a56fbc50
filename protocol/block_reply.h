#pragma once

#include "memory_map.h"

#include <array>
#include <cstdint>
#include <span>
#include <variant>

namespace korvane {

using BlockData = std::array<std::uint8_t, kBlockSize>;

struct BlockReply {
    std::uint16_t offset = 0;
    BlockData data{};
};

// What a received datagram turned out to be. A datagram with the reply header
// but fewer than 20 bytes is Truncated: its sender counts as heard, but there
// is nothing trustworthy to decode.
struct NotAReply {};
struct TruncatedReply {};
using ParsedReply = std::variant<NotAReply, TruncatedReply, BlockReply>;

// Checks bytes 0 and 1 (FE 0A) and the size; bytes past the 20th are ignored.
ParsedReply parseBlockReply(std::span<const std::uint8_t> datagram);

// The 20 bytes a device sends for one block.
std::array<std::uint8_t, kBlockReplySize> encodeBlockReply(std::uint16_t offset, std::span<const std::uint8_t, kBlockSize> data);

} // namespace korvane
