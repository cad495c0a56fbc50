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

// The write datagrams, one per area of the layout (protocol/parameter_layout.h)
// in its sending order. Texts are cut at the last whole UTF-8 character that
// fits what their row reads back (a byte that is not UTF-8 counts as one). The
// settings are already checked (checkSettings); texts are the bytes to store,
// the device ID already trimmed.
std::vector<std::vector<std::uint8_t>> encodeWriteSequence(const Settings& settings);

} // namespace korvane
