#pragma once

#include "address_bridge.h"

namespace korvane {

// Asks for the cache line at address ahead of its use; a hint only, never a
// read, so any address will do.
inline void prefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Both ends of an object that may straddle two cache lines.
template <typename T>
void prefetchWhole(const T& object)
{
    prefetch(&object);
    prefetch(lastByteOf(object));
}

} // namespace korvane
