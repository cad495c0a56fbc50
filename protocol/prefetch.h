#pragma once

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

} // namespace korvane
