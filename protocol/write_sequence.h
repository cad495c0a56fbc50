#pragma once

#include "ipv4.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// The values a parameter write stores, already checked and encoded.
struct WriteParameters {
    std::uint16_t port = 0;
    bool dhcp = false;
    std::uint32_t card = 0;
    Ipv4Bytes ip{};
    Ipv4Bytes gateway{};
    Ipv4Bytes mask{};
    Ipv4Bytes dns{};
    // Texts as the bytes to store: UTF-8, or the device's own bytes where it
    // held another encoding and the write leaves the text alone.
    std::string serverAddr;
    std::string deviceId;    // already trimmed

    bool operator==(const WriteParameters&) const = default;
};

// Pause between two write datagrams; devices need time to store each area.
inline constexpr std::chrono::milliseconds kWriteInterval{200};

// The write datagrams, one per area of the layout (protocol/parameter_layout.h),
// in sending order: offset 6 (port, DHCP, card),
// 16 (addresses), 64 and 80 (server address bytes 1-16 and 17-32), 48 (device
// ID). Texts are cut at the last whole UTF-8 character that fits: 32 bytes for
// the server address, 12 for the device ID (only 12 are ever read back); a
// byte that is not UTF-8 counts as one character.
std::vector<std::vector<std::uint8_t>> encodeWriteSequence(const WriteParameters& parameters);

} // namespace korvane
