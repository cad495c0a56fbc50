/*
 * Builds, parses and prints the parameter memory of an emulated device. Default contents are
 * computed purely from the interface's address and the device index, so the same pair gives the
 * same memory on each run. Loading reads a whole file and hands its bytes to the parser, which
 * returns either a memory or a text reason, so callers must check which alternative they hold. The
 * hexadecimal output is a form that the parser accepts back.
 */
#include "memory_image.h"

#include "protocol/byte_bridge.h"
#include "protocol/byte_order.h"
#include "protocol/hex.h"
#include "protocol/memory_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace korvane::emulator {

namespace {

// Writes the most significant byte first, unlike the little-endian port and card fields:
// 0xC0A8010A is stored as C0 A8 01 0A. The caller must leave room for four bytes from the offset.
void putIpv4(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t address)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
}

void putText(std::span<std::uint8_t> bytes, std::size_t at, std::size_t area, std::string_view text)
{
    // Clearing the whole area first leaves zeros after a short text. Text that fills the area gets
    // no terminator, and longer text is cut.
    std::fill_n(bytes.begin() + at, area, std::uint8_t{0});
    std::copy_n(text.begin(), std::min(text.size(), area), bytes.begin() + at);
}

// A small integer mixer, so card numbers look scattered rather than counted.
std::uint32_t mix(std::uint32_t value)
{
    // Each step is reversible (the multipliers are odd), so distinct inputs stay distinct. Zero
    // maps to zero.
    value ^= value >> 16;
    value *= 0x7FEB352Du;
    value ^= value >> 15;
    value *= 0x846CA68Bu;
    value ^= value >> 16;
    return value;
}

} // namespace

ParameterMemory defaultMemory(const Ipv4Interface& interface, std::size_t index)
{
    ParameterMemory memory;
    const auto bytes = memory.bytes();
    const std::uint32_t address = interface.address;
    const auto octet = [address](int i) { return static_cast<std::uint8_t>(address >> (24 - 8 * i)); };
    const auto n = static_cast<std::uint32_t>(index);

    // A locally administered MAC whose low bytes are the address's low bytes.
    const std::array<std::uint8_t, kMacSize> mac{0x02, 0x4B, static_cast<std::uint8_t>(0x56 + n), octet(1), octet(2), octet(3)};
    std::copy(mac.begin(), mac.end(), bytes.begin() + kMacOffset);

    // Index 1 at an address ending in .10 gives 8000 + 17 + 10 = 8027.
    writeLe16(bytes, kPortOffset, static_cast<std::uint16_t>(8000 + 17 * n + octet(3)));
    bytes[kDhcpOffset] = index % 2 == 1 ? 1 : 0;
    bytes[9] = 0x5A;  // undecoded bytes that a real device may hold anything in
    bytes[10] = 0xA5;
    bytes[11] = static_cast<std::uint8_t>(n);
    writeLe32(bytes, kCardOffset, 0xA1B20000u + (n << 8) + octet(3));

    putIpv4(bytes, kAddressesOffset, address);
    putIpv4(bytes, kAddressesOffset + 4, interface.network() + 1);  // gateway
    putIpv4(bytes, kAddressesOffset + 8, interface.netmask());
    putIpv4(bytes, kAddressesOffset + 12, interface.network() + 1);  // DNS

    // The number before the last digit has six digits, at most 199255, so the ID is nine
    // characters long. Octets 1 and 10 with index 0 give KV1010100.
    const std::string deviceId = "KV" + std::to_string(100000 + 1000 * (octet(2) % 100) + octet(3)) + std::to_string(n % 10);
    putText(bytes, kDeviceIdOffset, kDeviceIdAreaSize, deviceId);

    // Lengths run through 32, 17, 22, 27: the first device fills the field
    // without a terminating zero, every device needs both halves.
    const std::string host = "dev" + std::to_string(octet(3)) + "-net" + std::to_string(octet(2))
                           + ".collector.korvane-field.example.net";
    // Index 0 gives 17 + 15 = 32 and index 1 gives 17 + 20 % 20 = 17; the cycle repeats after four
    // devices.
    const std::size_t length = 17 + (15 + 5 * index) % 20 % 16;
    putText(bytes, kServerAddrOffset, kServerAddrSize, std::string_view(host).substr(0, std::min(length, host.size())));

    // The factor 131 exceeds the number of slots, so neighbouring addresses with the same index
    // feed the mixer different values. Setting the lowest bit keeps a used slot from being zero,
    // the value of an empty one.
    for (std::size_t k = 0; k < kCardListEntries; ++k) {
        // The last slots are empty, as on a device that is not full.
        const std::uint32_t card = k >= kCardListEntries - 4 ? 0u : mix(address * 131u + static_cast<std::uint32_t>(k) + (n << 20)) | 1u;
        writeLe32(bytes, kCardListOffset + 4 * k, card);
    }
    return memory;
}

std::variant<ParameterMemory, std::string> parseMemoryImage(std::span<const std::uint8_t> contents)
{
    std::array<std::uint8_t, kMemorySize> image{};
    // Size decides first, so 768 bytes are taken as raw even if they all happen to be hexadecimal
    // digits.
    if (contents.size() == kMemorySize) {
        std::copy(contents.begin(), contents.end(), image.begin());
        return ParameterMemory(image);
    }

    const std::string_view text = asChars(contents);
    const auto isDigit = [](char c) { return hexDigitValue(c).has_value(); };
    if (!std::all_of(text.begin(), text.end(), [&](char c) { return isDigit(c) || std::isspace(static_cast<unsigned char>(c)); }))
        return std::string("a memory image is either 768 raw bytes or 1536 hexadecimal digits; found a character that is not a hexadecimal digit");
    const auto bytes = hexDecode(text);
    // An empty file passes the character check and is rejected here with a count of 0. White space
    // is left out of the count.
    if (!bytes || bytes->size() != kMemorySize)
        return "a memory image in hexadecimal must have exactly 1536 digits; this one has " + std::to_string(std::count_if(text.begin(), text.end(), isDigit));
    std::copy(bytes->begin(), bytes->end(), image.begin());
    return ParameterMemory(image);
}

std::variant<ParameterMemory, std::string> loadMemoryImage(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot open memory image '" + path + "'";
    // Stream buffer iterators skip no white space, which matters for raw images where 0x20 or 0x0A
    // is data.
    const std::vector<std::uint8_t> contents{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto parsed = parseMemoryImage(contents);
    if (auto* reason = std::get_if<std::string>(&parsed))
        *reason = "'" + path + "': " + *reason;
    return parsed;
}

std::string memoryToHex(const ParameterMemory& memory)
{
    return hexEncode(memory.bytes());
}

} // namespace korvane::emulator
