#pragma once

#include <optional>

namespace korvane::emulator {

// Whether this process shares the network namespace of process 1, the
// machine's own network; nothing when that cannot be told (as when not root).
std::optional<bool> inHostNetworkNamespace();

} // namespace korvane::emulator
