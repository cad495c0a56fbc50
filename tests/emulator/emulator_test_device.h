#pragma once

#include "emulator/emulated_device.h"
#include "emulator/ipv4_interface.h"
#include "emulator/memory_image.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

// A place the text names; the text must be a valid device address.
inline korvane::emulator::Ipv4Interface at(const char* text)
{
    return std::get<korvane::emulator::Ipv4Interface>(korvane::emulator::parseDeviceInterface(text));
}

// A factory-fresh device at that address (the index-th one there).
inline korvane::emulator::EmulatedDevice device(korvane::emulator::DeviceBehaviour behaviour = {}, const char* address = "198.18.1.10/24",
                                                std::uint64_t seed = 1, std::size_t index = 0)
{
    const auto interface = at(address);
    return korvane::emulator::EmulatedDevice(interface, korvane::emulator::defaultMemory(interface, index), std::move(behaviour), seed);
}
