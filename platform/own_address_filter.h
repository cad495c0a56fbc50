#pragma once

#include <QtGlobal>

#include <cstddef>
#include <span>

namespace korvane {

// Has the system drop the datagrams sent from these addresses (plain IPv4),
// the machine's own, before they reach the socket, so a broadcast coming back
// wakes no reader. Replaces what an earlier call set; an empty list drops
// nothing. Returns whether the system drops them: not where it has no such
// filter (the reader skips them itself), nor for more than kMostFilteredAddresses.
bool dropDatagramsFrom(qintptr descriptor, std::span<const quint32> addresses);

// A filter jumps at most 255 instructions ahead, one per address and two more.
inline constexpr std::size_t kMostFilteredAddresses = 253;

} // namespace korvane
