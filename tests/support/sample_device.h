#pragma once

#include "protocol/device_record.h"
#include "protocol/memory_map.h"
#include "protocol/parameter_memory.h"
#include "protocol/write_sequence.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The one device the tests know by heart: every setting a user can change
// holds a value of its own (no two addresses alike, a server address that
// fills both halves), so a test that shows or compares them catches a field
// taken for another. A test that needs something else changes the few
// values its point is about.
namespace korvane::sample {

inline constexpr const char* kAddress = "198.18.1.10";
inline constexpr const char* kMacText = "02:4B:56:12:01:0A";
inline constexpr std::array<std::uint8_t, kMacSize> kMac{0x02, 0x4B, 0x56, 0x12, 0x01, 0x0A};

// What the device holds, as a write would set it.
inline Settings parameters()
{
    return {.ip = Ipv4{{198, 18, 1, 10}},
            .mask = Ipv4{{255, 255, 255, 0}},
            .gateway = Ipv4{{198, 18, 1, 1}},
            .dns = Ipv4{{198, 18, 1, 2}},
            .serverAddr = "collector.korvane-field",
            .serverPort = 8010,
            .deviceId = "KV1010100",
            .card = 0xA1B2000A,
            .dhcp = false};
}

// A memory as the write of these parameters alone leaves it: no MAC, every
// card slot empty.
inline ParameterMemory writtenMemory(const Settings& written)
{
    ParameterMemory memory;
    for (const auto& datagram : encodeWriteSequence(written)) {
        if (!memory.applyWrite(datagram)) {
            std::fputs("sample::writtenMemory: a datagram of the write sequence does not apply\n", stderr);
            std::abort();
        }
    }
    return memory;
}

// The device's memory: the parameters and the MAC (another device's, when
// given), every card slot empty.
inline ParameterMemory memory(const Settings& held = parameters(),
                              const std::array<std::uint8_t, kMacSize>& mac = kMac)
{
    ParameterMemory memory = writtenMemory(held);
    std::copy(mac.begin(), mac.end(), memory.bytes().begin() + kMacOffset);
    return memory;
}

// What a read of the device's settings blocks (not its card list) gives.
inline DeviceRecord record()
{
    DeviceRecord record;
    const ParameterMemory held = memory();
    for (const std::size_t offset :
         {kSettingsOffset, kAddressesOffset, kDeviceIdOffset, kServerAddrOffset, kServerAddrHighOffset})
        applyBlockReply(record, *held.readBlock(static_cast<std::uint16_t>(offset)));
    return record;
}

} // namespace korvane::sample
