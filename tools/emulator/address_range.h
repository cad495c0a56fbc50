#pragma once

#include "ipv4_interface.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::emulator {

// Most devices one range may name.
inline constexpr std::size_t kMostDevicesInRange = 65536;

// "FIRST-LAST" or "FIRST-LAST/PREFIX" (prefix 8 to 30, default 24): every
// address from FIRST to LAST, both included, in order, except the network and
// broadcast addresses of that prefix, which no device can have. Gives the
// reason when the text names no such range.
std::variant<std::vector<Ipv4Interface>, std::string> parseDeviceRange(std::string_view text);

} // namespace korvane::emulator
