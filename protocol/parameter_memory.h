#pragma once

#include "block_reply.h"
#include "memory_map.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace korvane {

// A device's 768 bytes of parameter memory, as the devices answer reads and
// apply writes. Used by the device emulator and by round-trip tests.
class ParameterMemory {
public:
    ParameterMemory() = default;
    explicit ParameterMemory(const std::array<std::uint8_t, kMemorySize>& bytes) : bytes_(bytes) {}

    // The reply to a read of the 16 bytes at offset, or nothing when the
    // block does not lie wholly inside the memory.
    std::optional<BlockReply> readBlock(std::uint16_t offset) const;

    // Applies a write request datagram. Returns false, changing nothing, when
    // the datagram is not a write request or reaches past the end of memory.
    bool applyWrite(std::span<const std::uint8_t> datagram);

    std::span<const std::uint8_t, kMemorySize> bytes() const { return bytes_; }
    std::span<std::uint8_t, kMemorySize> bytes() { return bytes_; }

    bool operator==(const ParameterMemory&) const = default;

private:
    std::array<std::uint8_t, kMemorySize> bytes_{};
};

} // namespace korvane
