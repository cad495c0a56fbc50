#pragma once

#include <QtGlobal>

#include <cstddef>
#include <span>

namespace korvane {

// Has the system drop, before they reach the socket, the datagrams sent from
// these addresses (plain IPv4): the machine's own. A broadcast comes back to
// the socket that sent it; dropped there, it neither wakes the thread that
// reads the socket nor costs the sender that wake-up, once per request and
// network. Replaces what an earlier call set; an empty list drops nothing.
// Returns whether the system drops them: not where it has no such filter
// (then, as always, the reader must skip them itself), nor for more than
// kMostFilteredAddresses.
bool dropDatagramsFrom(qintptr descriptor, std::span<const quint32> addresses);

// A filter jumps at most 255 instructions ahead, one per address and two more.
inline constexpr std::size_t kMostFilteredAddresses = 253;

} // namespace korvane
