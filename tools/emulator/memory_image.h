#pragma once

#include "ipv4_interface.h"
#include "protocol/parameter_memory.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace korvane::emulator {

// What a factory-fresh device at this address holds: a MAC and a device ID
// derived from the address, the device's own address, mask, gateway and DNS,
// a server port, a management card, a server address of 17 to 32 characters
// (so that both halves of it matter) and 128 card numbers. Devices with
// different addresses or indexes never share a MAC, ID, card or card list.
ParameterMemory defaultMemory(const Ipv4Interface& interface, std::size_t index);

// A memory image from a file's contents: either exactly 768 raw bytes, or
// 1536 hexadecimal digits (white space anywhere is ignored; this is the form
// that the emulator's dump writes). Gives the reason when it is neither.
std::variant<ParameterMemory, std::string> parseMemoryImage(std::span<const std::uint8_t> contents);

// Reads and parses a memory image file.
std::variant<ParameterMemory, std::string> loadMemoryImage(const std::string& path);

// The memory as 1536 upper-case hexadecimal digits.
std::string memoryToHex(const ParameterMemory& memory);

} // namespace korvane::emulator
