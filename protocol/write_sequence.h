#pragma once

#include "settings.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// Pause between two write datagrams; devices need time to store each area.
inline constexpr std::chrono::milliseconds kWriteInterval{200};

// The write datagrams, one per area of the layout (protocol/parameter_layout.h),
// in sending order: offset 6 (port, DHCP, card),
// 16 (addresses), 64 and 80 (server address bytes 1-16 and 17-32), 48 (device
// ID). Texts are cut at the last whole UTF-8 character that fits: 32 bytes for
// the server address, 12 for the device ID (only 12 are ever read back); a
// byte that is not UTF-8 counts as one character.
// The settings are the values to store, already checked (checkSettings);
// texts are the bytes to store, the device ID already trimmed.
std::vector<std::vector<std::uint8_t>> encodeWriteSequence(const Settings& settings);

} // namespace korvane
