#pragma once

#include <cstddef>
#include <cstdint>

// Where things live in a device's parameter memory, and the fixed parts of
// the datagrams that read and write it. How each parameter is stored is
// protocol/parameter_layout.h.
namespace korvane {

inline constexpr std::uint16_t kDevicePort = 8888;          // UDP port at both ends

inline constexpr std::size_t kMemorySize = 768;             // bytes of parameter memory
inline constexpr std::size_t kBlockSize = 16;               // data bytes of one block reply

inline constexpr std::size_t kSettingsOffset = 0;           // block of MAC, port, DHCP and card
inline constexpr std::size_t kMacOffset = 0;                // 6 bytes, read only
inline constexpr std::size_t kMacSize = 6;
inline constexpr std::size_t kPortOffset = 6;               // u16 server port
inline constexpr std::size_t kDhcpOffset = 8;               // 0 off, non-zero on
inline constexpr std::size_t kCardOffset = 12;              // u32 management card
inline constexpr std::size_t kAddressesOffset = 16;         // ip, gateway, mask, dns: 4 bytes each
inline constexpr std::size_t kIpv4Size = 4;
inline constexpr std::size_t kDeviceIdOffset = 48;          // text area of 16 bytes
inline constexpr std::size_t kDeviceIdAreaSize = 16;
inline constexpr std::size_t kServerAddrOffset = 64;        // text of 32 bytes, two blocks
inline constexpr std::size_t kServerAddrHighOffset = 80;    // second half of the server address
inline constexpr std::size_t kServerAddrSize = 32;
inline constexpr std::size_t kCardListOffset = 256;         // 128 u32 card numbers
inline constexpr std::size_t kCardListEntries = 128;
inline constexpr std::size_t kCardSize = 4;
inline constexpr std::size_t kCardListSize = kCardListEntries * kCardSize;  // 512 bytes, to the end
inline constexpr std::size_t kCardBlockCount = kCardListSize / kBlockSize;  // 32 blocks of four cards

inline constexpr std::size_t kWriteParamsOffset = 6;        // first write: port .. card

// Byte 0 says who speaks, byte 1 what is asked.
inline constexpr std::uint8_t kFromProgram = 0x01;
inline constexpr std::uint8_t kFromDevice = 0xFE;
inline constexpr std::uint8_t kFromCommand = 0x0C;
inline constexpr std::uint8_t kOpRead = 0x0A;
inline constexpr std::uint8_t kOpWrite = 0x0D;
inline constexpr std::uint8_t kCommandTrailer = 0x0D;

inline constexpr std::size_t kOffsetFieldAt = 2;            // u16 memory offset in reads, replies, writes
inline constexpr std::size_t kReadRequestSize = 4;
inline constexpr std::size_t kBlockReplyHeaderSize = 4;     // FE 0A and the offset
inline constexpr std::size_t kBlockReplySize = kBlockReplyHeaderSize + kBlockSize;  // 20
inline constexpr std::size_t kWriteHeaderSize = 4;
inline constexpr std::size_t kCommandRequestSize = 4;

} // namespace korvane
