#pragma once

#include <optional>

namespace korvane::emulator {

// Whether this process shares the machine's own network namespace: true
// when it shares process 1's; false when it does not, or when it is in a
// namespace made with "ip netns add" (one that /run/netns names); nothing
// when neither can be told, as where process 1's namespace cannot be read.
std::optional<bool> inHostNetworkNamespace();

} // namespace korvane::emulator
