#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

// 01 0D, the memory offset, then the data bytes to store there.
std::vector<std::uint8_t> encodeWriteBlockRequest(std::uint16_t offset, std::span<const std::uint8_t> data);

// The one-byte write that switches DHCP on in every device that hears it.
std::vector<std::uint8_t> encodeDhcpOnRequest();

struct WriteBlock {
    std::uint16_t offset = 0;
    std::span<const std::uint8_t> data;  // views the datagram it was decoded from
};

// The offset and data of a write request, or nothing when the header is not
// 01 0D or the datagram has no data byte.
std::optional<WriteBlock> decodeWriteBlockRequest(std::span<const std::uint8_t> datagram);

} // namespace korvane
