#pragma once

#include <cstdint>

// Where an object's bytes begin and end as plain numbers, for the page and
// cache-line arithmetic that hints to the system work on; the one place
// where a pointer becomes a number and back.
namespace korvane {

inline std::uintptr_t addressOf(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

inline void* pointerAt(std::uintptr_t address)
{
    return reinterpret_cast<void*>(address);
}

template <typename T>
const void* lastByteOf(const T& object)
{
    return pointerAt(addressOf(&object) + sizeof object - 1);
}

} // namespace korvane
