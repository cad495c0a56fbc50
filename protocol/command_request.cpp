/*
 * Builds command datagrams and splits received ones into raw code and argument, keeping no state.
 */
#include "command_request.h"

#include "memory_map.h"

namespace korvane {

CommandRequest encodeCommandRequest(CommandCode code, std::uint8_t argument)
{
    return {kFromCommand, static_cast<std::uint8_t>(code), argument, kCommandTrailer};
}

std::optional<DecodedCommand> decodeCommandRequest(std::span<const std::uint8_t> datagram)
{
    // The size is tested first, which keeps the indexing in bounds.
    if (datagram.size() != kCommandRequestSize || datagram[0] != kFromCommand || datagram[3] != kCommandTrailer)
        return std::nullopt;
    return DecodedCommand{datagram[1], datagram[2]};
}

} // namespace korvane
