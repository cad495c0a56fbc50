#pragma once

#include "memory_map.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace korvane {

enum class CommandCode : std::uint8_t {
    Reboot = 0,
    ClearCards = 1,
    DeletePlug = 2,
    SetChannel = 3,
    Search = 4,
    Lock = 5,
};

using CommandRequest = std::array<std::uint8_t, kCommandRequestSize>;

// 0C, the code, the argument, 0D.
CommandRequest encodeCommandRequest(CommandCode code, std::uint8_t argument = 0);

struct DecodedCommand {
    std::uint8_t code = 0;
    std::uint8_t argument = 0;
};

// Code and argument of a 4-byte command, or nothing when the datagram is not
// one (size, first or last byte wrong). Unknown codes are returned as they are.
std::optional<DecodedCommand> decodeCommandRequest(std::span<const std::uint8_t> datagram);

} // namespace korvane
