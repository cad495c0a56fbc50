#pragma once

#include "protocol/write_sequence.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The tool reads every address (devices, broadcast addresses, new values)
// with the window's strict dotted form and prints it without leading zeros;
// both go through here.

// Exactly four parts of 1 to 3 digits, each up to 255; nothing otherwise.
std::optional<Ipv4Bytes> parseAddress(std::string_view text);

// "192.168.36.105".
std::string addressText(const Ipv4Bytes& address);

} // namespace korvane
